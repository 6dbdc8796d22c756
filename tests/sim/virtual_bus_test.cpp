// Several scanners on one virtual bus (count=N): each on its own port, with
// its own model, faults and flash file, arriving when plug-ms says, on a bus
// whose age `since` gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>

#include "report_builder.h"
#include "sim/virtual_scanner.h"
#include "support/temp_file.h"

namespace r = test_reports;

namespace {

constexpr std::uint32_t DATA_AREA = 0x120000;

VirtualOptions Options(const std::string& text) {
  VirtualOptions options;
  std::string error;
  EXPECT_TRUE(ParseVirtualOptions(text, options, error)) << error;
  return options;
}

std::vector<std::string> Paths(VirtualScanner& bus) {
  std::vector<std::string> paths;
  const hid::InterfaceSet set = bus.OpenInterfaceSet();
  std::string path;
  for (unsigned i = 0; bus.InterfacePath(set, i, path); ++i) paths.push_back(path);
  bus.CloseInterfaceSet(set);
  return paths;
}

// The ports of the listed vendor collections, in the bus's order.
std::vector<std::string> ListedPorts(VirtualScanner& bus) {
  std::vector<std::string> ports;
  for (const std::string& path : Paths(bus))
    if (path.find("#vendor") != std::string::npos) ports.push_back(bus.InterfacePort(path));
  return ports;
}

std::string VendorPathOn(VirtualScanner& bus, const std::string& port) {
  for (const std::string& path : Paths(bus))
    if (path.find("#vendor") != std::string::npos && bus.InterfacePort(path) == port) return path;
  return "";
}

// One exchange with the scanner on `port`, on a handle of its own.
hid::Transfer ExchangeOn(VirtualScanner& bus, const std::string& port, const Report& report, Report& answer) {
  const hid::Handle h = bus.Open(VendorPathOn(bus, port), hid::OpenMode::Waited);
  const hid::Wait e = bus.OpenWait();
  hid::Transfer result = bus.Write(h, e, report.data(), report.size(), 4000);
  if (result == hid::Transfer::Completed) result = bus.Read(h, e, answer.data(), answer.size(), 1000);
  if (h != hid::INVALID_HANDLE) bus.Close(h);
  bus.CloseWait(e);
  return result;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(VirtualBusOfMany, EachScannerHasItsPortAndBothCollections) {
  for (unsigned count : {1u, 2u, 3u}) {
    VirtualScanner bus(Options("loading,count=" + std::to_string(count)));
    std::vector<std::string> expected;
    for (unsigned k = 1; k <= count; ++k) expected.push_back("v" + std::to_string(k));
    EXPECT_EQ(ListedPorts(bus), expected);
    EXPECT_EQ(bus.Ports(), expected);
    // The mouse first, then a keyboard and a vendor collection per scanner,
    // both naming the scanner's port; the mouse has none.
    const std::vector<std::string> paths = Paths(bus);
    ASSERT_EQ(paths.size(), 1 + 2 * count);
    EXPECT_EQ(bus.InterfacePort(paths[0]), "");
    for (unsigned k = 0; k < count; ++k)
      EXPECT_EQ(bus.InterfacePort(paths[1 + 2 * k]), bus.InterfacePort(paths[2 + 2 * k]));
  }
}

TEST(VirtualBusOfMany, WithoutCountTheOneScannerIsOnV1) {
  VirtualScanner bus(Options("normal"));
  EXPECT_EQ(ListedPorts(bus), (std::vector<std::string>{"v1"}));
}

TEST(VirtualBusOfMany, APortStaysThroughTheSwitchWhileThePathChanges) {
  VirtualScanner bus(Options("normal,count=2"));
  const std::string before = VendorPathOn(bus, "v2");
  Report answer{};
  ASSERT_EQ(ExchangeOn(bus, "v2", r::Text("%%EnterSet"), answer), hid::Transfer::Completed);
  ASSERT_EQ(ExchangeOn(bus, "v2", r::Text("%%SpecCodeFC"), answer), hid::Transfer::Completed);
  EXPECT_EQ(ListedPorts(bus), (std::vector<std::string>{"v1"})) << "v2 is off the bus while it switches";
  bus.Sleep(600);
  const std::string after = VendorPathOn(bus, "v2");
  EXPECT_NE(after, "");
  EXPECT_NE(after, before);
  EXPECT_EQ(bus.ModelOn("v2")->CurrentIdentity(), Identity::Loading);
  EXPECT_EQ(bus.ModelOn("v1")->CurrentIdentity(), Identity::Normal) << "the other scanner did not switch";
  EXPECT_TRUE(bus.ProtocolErrors().empty());
}

// Two jobs on their own threads, taking turns in a fixed order: while v1's
// job has sent "%%SpecCodeFC" and not yet read its answer, v2's job waits
// long. Alone, v1's job would read the answer and then see its scanner off
// the bus for the switch; so it must here, whatever v2's job waited.
TEST(VirtualBusOfMany, OneJobsWaitsMoveNoOtherScannerOn) {
  struct Case {
    const char* options;
    std::uint64_t v1Ms, v2Ms;  // each job's own time at its end
  };
  for (const Case& c : {Case{"normal,count=2", 600, 5000}, Case{"normal,count=8,latency=5", 610, 5005}}) {
    SCOPED_TRACE(c.options);
    VirtualScanner bus(Options(c.options));
    std::promise<void> sent, waited;
    std::vector<std::string> v1Sees, v1SeesLater, v2Sees;
    std::uint64_t v1Ms = 0, v2Ms = 0;
    // EXPECT only on the threads: an ASSERT would leave the other waiting.
    std::thread v1([&] {
      Report answer{};
      EXPECT_EQ(ExchangeOn(bus, "v1", r::Text("%%EnterSet"), answer), hid::Transfer::Completed);
      const hid::Handle h = bus.Open(VendorPathOn(bus, "v1"), hid::OpenMode::Waited);
      const hid::Wait e = bus.OpenWait();
      const Report fc = r::Text("%%SpecCodeFC");
      EXPECT_EQ(bus.Write(h, e, fc.data(), fc.size(), 4000), hid::Transfer::Completed);
      sent.set_value();
      waited.get_future().wait();
      EXPECT_EQ(bus.Read(h, e, answer.data(), answer.size(), 1000), hid::Transfer::Completed)
          << "the answer is still there to be read";
      EXPECT_EQ(answer[1], CMD_TEXT);
      v1Sees = ListedPorts(bus);
      bus.Sleep(600);
      v1SeesLater = ListedPorts(bus);
      v1Ms = bus.ElapsedMs();
      bus.Close(h);
      bus.CloseWait(e);
    });
    std::thread v2([&] {
      sent.get_future().wait();
      Report answer{};
      EXPECT_EQ(ExchangeOn(bus, "v2", r::Text("%%EnterSet"), answer), hid::Transfer::Completed);
      bus.Sleep(5000);
      v2Sees = ListedPorts(bus);
      v2Ms = bus.ElapsedMs();
      waited.set_value();
    });
    v2.join();
    v1.join();
    EXPECT_EQ(v1Sees.size() + 1, bus.Ports().size()) << "v1 is off the bus while it switches";
    EXPECT_EQ(std::count(v1Sees.begin(), v1Sees.end(), "v1"), 0);
    EXPECT_EQ(v1SeesLater, bus.Ports()) << "and back after its own switch time";
    EXPECT_EQ(bus.ModelOn("v1")->CurrentIdentity(), Identity::Loading);
    EXPECT_EQ(v2Sees, bus.Ports()) << "v1 had not yet left in its own time";
    EXPECT_EQ(v1Ms, c.v1Ms) << "v1's job did not wait v2's time";
    EXPECT_EQ(v2Ms, c.v2Ms);
    EXPECT_EQ(bus.ElapsedMs(), 0u) << "the bus's own clock, on which no job ran";
    EXPECT_TRUE(bus.ProtocolErrors().empty());
  }
}

TEST(VirtualBusOfMany, EachScannerCountsItsOwnReportsForTheFaults) {
  VirtualScanner bus(Options("loading,count=2,mute-after=1"));
  Report answer{};
  EXPECT_EQ(ExchangeOn(bus, "v1", r::Erase(DATA_AREA), answer), hid::Transfer::Completed);
  EXPECT_EQ(ExchangeOn(bus, "v2", r::Erase(DATA_AREA), answer), hid::Transfer::Completed)
      << "v2's first report is its own first";
  EXPECT_EQ(ExchangeOn(bus, "v1", r::Erase(DATA_AREA), answer), hid::Transfer::TimedOut);
}

TEST(VirtualBusOfMany, ProtocolErrorsNameTheirScannersPort) {
  VirtualScanner bus(Options("loading,count=2"));
  Report bad = r::Erase(DATA_AREA);
  bad[7] ^= 0xFF;  // a wrong sum
  Report answer{};
  ASSERT_EQ(ExchangeOn(bus, "v2", bad, answer), hid::Transfer::Completed);
  const std::vector<std::string> errors = bus.ProtocolErrors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("v2: ", 0), 0u) << errors[0];
  EXPECT_NE(bus.SummaryLine().find("protocol-errors=1 "), std::string::npos) << bus.SummaryLine();
}

TEST(VirtualBusOfMany, PlugMsBringsTheScannersInOneAfterAnother) {
  VirtualScanner bus(Options("normal,count=3,plug-ms=1000"));
  EXPECT_EQ(ListedPorts(bus), (std::vector<std::string>{"v1"}));
  bus.Sleep(999);
  EXPECT_EQ(ListedPorts(bus), (std::vector<std::string>{"v1"}));
  bus.Sleep(1);
  EXPECT_EQ(ListedPorts(bus), (std::vector<std::string>{"v1", "v2"}));
  bus.Sleep(1000);
  EXPECT_EQ(ListedPorts(bus), (std::vector<std::string>{"v1", "v2", "v3"}));
}

TEST(VirtualBusOfMany, SinceStartsTheBusAtThatAgeAndTheClockAtTheProgramsStart) {
  // A second program that joins the bus 1500 ms in sees what the first sees then.
  VirtualScanner bus(Options("normal,count=3,plug-ms=1000,since=1500,clock=2024-03-05T14:07:09"));
  EXPECT_EQ(ListedPorts(bus), (std::vector<std::string>{"v1", "v2"}));
  EXPECT_EQ(bus.ElapsedMs(), 1500u);
  const hid::LocalTime now = bus.Now();
  EXPECT_EQ(now.second, 9);
  EXPECT_EQ(now.milliseconds, 0);
}

TEST(VirtualBusOfMany, FlashFolderHoldsOneFilePerPortAndEachProgramSavesOnlyWhatItOpened) {
  TempFolder folder;
  const std::string dir = folder.PathOf("flashes");
  const std::string options = "loading,count=3,flash=" + dir;
  {
    VirtualScanner bus(Options(options));
    ASSERT_EQ(bus.StartupError(), "");
    Report answer{};
    const std::uint8_t data[4] = {1, 2, 3, 4};
    ASSERT_EQ(ExchangeOn(bus, "v2", r::Erase(DATA_AREA), answer), hid::Transfer::Completed);
    ASSERT_EQ(ExchangeOn(bus, "v2", r::Write(DATA_AREA, data, 4), answer), hid::Transfer::Completed);
    std::string error;
    EXPECT_TRUE(bus.SaveFlash(&error)) << error;
  }
  EXPECT_TRUE(std::filesystem::exists(dir + "/v2.bin"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/v1.bin")) << "v1 was never opened for transfers";
  EXPECT_FALSE(std::filesystem::exists(dir + "/v3.bin"));
  const std::string v2 = ReadFile(dir + "/v2.bin");
  ASSERT_EQ(v2.size(), 4u * 1024 * 1024);
  EXPECT_EQ(v2.substr(DATA_AREA, 4), std::string("\x01\x02\x03\x04"));

  // The next program finds v2's flash again and leaves the file alone when
  // it only looks at the bus.
  const auto written = std::filesystem::last_write_time(dir + "/v2.bin");
  {
    VirtualScanner bus(Options(options));
    EXPECT_EQ(bus.ModelOn("v2")->Flash().Bytes()[DATA_AREA + 3], 4);
    EXPECT_EQ(bus.ModelOn("v1")->Flash().Bytes()[DATA_AREA], 0xFF);
    EXPECT_EQ(ListedPorts(bus).size(), 3u);
  }
  EXPECT_EQ(std::filesystem::last_write_time(dir + "/v2.bin"), written);
  EXPECT_FALSE(std::filesystem::exists(dir + "/v1.bin"));
}

TEST(VirtualBusOfMany, ABrokenFlashFileInTheFolderIsAStartupError) {
  TempFolder folder;
  std::filesystem::create_directories(folder.PathOf("flashes"));
  folder.Write("flashes/v3.bin", std::string(4 * 1024 * 1024 + 1, '\0'));
  VirtualScanner bus(Options("loading,count=3,flash=" + folder.PathOf("flashes")));
  EXPECT_NE(bus.StartupError().find("v3.bin"), std::string::npos) << bus.StartupError();
}

}  // namespace
