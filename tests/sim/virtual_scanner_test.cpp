// The virtual scanner behind the platform interface: the bus, handles and
// events, bounded transfers on the virtual clock, the switch into loading
// mode, and every fault it can be asked for.
#include "sim/virtual_scanner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "report_builder.h"
#include "sim_host.h"

namespace r = test_reports;

namespace {

// The trace test spells this address out as the bytes 00 12 00 00 and includes it in the expected
// checksum, so changing the value means changing those hex lines too.
constexpr std::uint32_t DATA_AREA = 0x120000;

// A rejected option text is a non-fatal failure: the parser's message is reported and the test
// goes on with whatever the options hold by then.
VirtualOptions Options(std::string_view text) {
  VirtualOptions options;
  std::string error;
  EXPECT_TRUE(ParseVirtualOptions(text, options, error)) << error;
  return options;
}

bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// --- the bus -----------------------------------------------------------------

struct ListedCollection {
  std::uint16_t vendor, product, usagePage, usage, input, output;
};

// Opens each listed path for queries only, reads its identity and report sizes, and closes it
// before the next, so a caller's handle count is unchanged afterwards. The checks are EXPECT
// because the ASSERT forms cannot be used in a function that returns a value. Tests also call this
// between clock steps, which works because listing does not advance the virtual clock.
std::vector<ListedCollection> ListCollections(VirtualScanner& scanner) {
  SimHost host(scanner);
  std::vector<ListedCollection> listed;
  for (const std::string& path : host.Paths()) {
    const hid::Handle h = scanner.Open(path, hid::OpenMode::Query);
    hid::Attributes a;
    hid::Caps c;
    EXPECT_TRUE(scanner.GetAttributes(h, a));
    EXPECT_TRUE(scanner.GetCaps(h, c));
    scanner.Close(h);
    listed.push_back(
        {a.vendorId, a.productId, c.usagePage, c.usage, c.inputReportByteLength, c.outputReportByteLength});
  }
  return listed;
}

// The order is part of the contract: the other tests take the vendor collection from index 2 and
// treat a list of length one as the mouse alone.
TEST(VirtualBus, ListsMouseThenKeyboardThenVendorCollection) {
  VirtualScanner scanner(Options("normal"));
  const auto listed = ListCollections(scanner);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].vendor, 0x046D);
  // Page and usage are packed into one number: page 0x01 and usage 0x02 give 0x0102, the generic
  // desktop mouse. The keyboard below is 0x0106 in the same way.
  EXPECT_EQ((listed[0].usagePage << 8) + listed[0].usage, 0x0102);
  EXPECT_EQ(listed[1].vendor, 0x0581);
  EXPECT_EQ(listed[1].product, 0x020C);
  EXPECT_EQ((listed[1].usagePage << 8) + listed[1].usage, 0x0106);
  EXPECT_EQ(listed[2].vendor, 0x0581);
  EXPECT_EQ(listed[2].product, 0x020C);
  EXPECT_EQ(listed[2].usagePage, 0xFF00);
  EXPECT_EQ(listed[2].usage, 1);
  for (std::size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(listed[i].input, 64);
    EXPECT_EQ(listed[i].output, 64);
  }
  EXPECT_TRUE(scanner.ProtocolErrors().empty());
}

TEST(VirtualBus, EachIdentityHasItsProductAndItsOwnPaths) {
  struct Case {
    const char* options;
    std::uint16_t product;
  };
  std::vector<std::string> vendorPaths;
  for (const Case& c : {Case{"normal", 0x020C}, Case{"loading", 0x0110}, Case{"direct", 0x0115}}) {
    VirtualScanner scanner(Options(c.options));
    const auto listed = ListCollections(scanner);
    // Must stop the test on failure, because the next line indexes the third entry.
    ASSERT_EQ(listed.size(), 3u) << c.options;
    EXPECT_EQ(listed[2].product, c.product) << c.options;
    vendorPaths.push_back(SimHost(scanner).VendorPath());
  }
  EXPECT_NE(vendorPaths[0], vendorPaths[1]);
  EXPECT_NE(vendorPaths[1], vendorPaths[2]);
}

TEST(VirtualBus, AbsentListsOnlyTheMouse) {
  VirtualScanner scanner(Options("absent"));
  const auto listed = ListCollections(scanner);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].vendor, 0x046D);
}

TEST(VirtualBus, OpeningAPathThatIsNotListedFails) {
  VirtualScanner scanner(Options("loading"));
  // Only the path text outlives the inner scope. It is a real vendor path, but of the normal
  // identity, so the loading-mode bus does not list it.
  std::string normalPath;
  {
    VirtualScanner normal(Options("normal"));
    normalPath = SimHost(normal).VendorPath();
  }
  EXPECT_EQ(scanner.Open(normalPath, hid::OpenMode::Waited), hid::INVALID_HANDLE);
  EXPECT_EQ(scanner.LastErrorText(), "The device is not connected.");
  EXPECT_EQ(scanner.Open("no such path", hid::OpenMode::Query), hid::INVALID_HANDLE);
  EXPECT_FALSE(scanner.LastErrorText().empty());
  // A failed open must not be counted as an open handle.
  EXPECT_EQ(scanner.OpenHandles(), 0u);
}

// --- handles, events and interface sets -------------------------------------

TEST(VirtualHandles, CountsWhatIsOpen) {
  VirtualScanner scanner(Options("loading"));
  const std::string path = SimHost(scanner).VendorPath();
  const hid::Handle a = scanner.Open(path, hid::OpenMode::Query);
  const hid::Handle b = scanner.Open(path, hid::OpenMode::Waited);
  const hid::Wait e = scanner.OpenWait();
  const hid::InterfaceSet s = scanner.OpenInterfaceSet();
  EXPECT_NE(a, b);
  EXPECT_NE(a, hid::INVALID_HANDLE);
  EXPECT_NE(e, hid::NO_WAIT);
  EXPECT_NE(s, hid::NO_INTERFACE_SET);
  EXPECT_EQ(scanner.OpenHandles(), 2u);
  EXPECT_EQ(scanner.OpenEvents(), 1u);
  EXPECT_EQ(scanner.OpenInterfaceSets(), 1u);
  // The summary adds interface sets to its handle count: two handles and one set make
  // open-handles=3, although OpenHandles() alone reports 2. Events are counted separately.
  EXPECT_EQ(scanner.SummaryLine(), "[virtual] protocol-errors=0 open-handles=3 open-events=1");
  scanner.Close(a);
  scanner.Close(b);
  scanner.CloseWait(e);
  scanner.CloseInterfaceSet(s);
  EXPECT_EQ(scanner.SummaryLine(), "[virtual] protocol-errors=0 open-handles=0 open-events=0");
  EXPECT_TRUE(scanner.ProtocolErrors().empty());
}

TEST(VirtualHandles, ClosingTwiceIsALinkFault) {
  VirtualScanner scanner(Options("loading"));
  const hid::Handle h = scanner.Open(SimHost(scanner).VendorPath(), hid::OpenMode::Plain);
  const hid::Wait e = scanner.OpenWait();
  const hid::InterfaceSet s = scanner.OpenInterfaceSet();
  scanner.Close(h);
  scanner.CloseWait(e);
  scanner.CloseInterfaceSet(s);
  // The first round of closes records nothing, so the entries checked below all come from the
  // second round.
  EXPECT_TRUE(scanner.ProtocolErrors().empty());
  scanner.Close(h);
  scanner.CloseWait(e);
  scanner.CloseInterfaceSet(s);
  // Closing the "no event" value counts as a fault as well, which makes the fourth entry after the
  // handle, the event and the set.
  scanner.CloseWait(hid::NO_WAIT);
  const auto errors = scanner.ProtocolErrors();
  ASSERT_EQ(errors.size(), 4u);
  EXPECT_TRUE(Contains(errors[0], "Close of handle"));
  EXPECT_TRUE(Contains(errors[1], "CloseWait"));
  EXPECT_TRUE(Contains(errors[2], "CloseInterfaceSet"));
  EXPECT_EQ(scanner.SummaryLine(), "[virtual] protocol-errors=4 open-handles=0 open-events=0");
}

// A set is a snapshot. With unplug-after=0 the very first write removes the device, yet the set
// opened earlier still names all three collections, while a new listing finds one.
TEST(VirtualHandles, InterfaceSetKeepsTheListingOfItsMoment) {
  VirtualScanner scanner(Options("normal,unplug-after=0"));
  const hid::InterfaceSet before = scanner.OpenInterfaceSet();
  SimHost host(scanner);
  ASSERT_TRUE(host.OpenDevice());
  EXPECT_EQ(host.Write(r::Text("x")), hid::Transfer::Failed);  // unplugs it
  std::string path;
  EXPECT_TRUE(scanner.InterfacePath(before, 2, path));
  // An index past the end simply returns false. It is not recorded as a protocol error, otherwise
  // the count at the end of this test would be two.
  EXPECT_FALSE(scanner.InterfacePath(before, 3, path));
  EXPECT_EQ(host.Paths().size(), 1u);
  scanner.CloseInterfaceSet(before);
  // Index 0 was valid while the set was open, so this failure comes from the closed set and is the
  // one that gets recorded.
  EXPECT_FALSE(scanner.InterfacePath(before, 0, path));
  ASSERT_EQ(scanner.ProtocolErrors().size(), 1u);  // the set was closed
}

// --- transfers -----------------------------------------------------------------

TEST(VirtualTransfers, AnswerComesBackThroughRead) {
  VirtualScanner scanner(Options("loading"));
  SimHost host(scanner);
  ASSERT_TRUE(host.OpenDevice());
  Report answer;
  // In the answer, byte 0 is the fixed 0xBA, byte 1 repeats the command and byte 2 is the status.
  // The other tests rely on these positions.
  ASSERT_EQ(host.Exchange(r::Erase(DATA_AREA), answer), hid::Transfer::Completed);
  EXPECT_EQ(answer[0], 0xBA);
  EXPECT_EQ(answer[1], CMD_ERASE_SECTOR);
  EXPECT_EQ(answer[2], ANSWER_OK);
  EXPECT_EQ(scanner.ElapsedMs(), 0u);  // no latency asked for
  EXPECT_EQ(scanner.OutputReports().size(), 1u);
  EXPECT_EQ(scanner.OutputReports()[0], r::Erase(DATA_AREA));
  EXPECT_TRUE(scanner.ProtocolErrors().empty());
}

// A read with nothing to fetch uses up its whole time-out on the virtual clock, and successive
// waits add up: 1000 + 4000 = 5000 ms.
TEST(VirtualTransfers, ReadWithoutAnswerAdvancesExactlyItsTimeOut) {
  VirtualScanner scanner(Options("loading"));
  SimHost host(scanner);
  ASSERT_TRUE(host.OpenDevice());
  Report answer;
  EXPECT_EQ(host.Read(answer, 1000), hid::Transfer::TimedOut);
  EXPECT_EQ(scanner.ElapsedMs(), 1000u);
  EXPECT_EQ(host.Read(answer, 4000), hid::Transfer::TimedOut);
  EXPECT_EQ(scanner.ElapsedMs(), 5000u);
  EXPECT_TRUE(scanner.ProtocolErrors().empty());
}

TEST(VirtualTransfers, LatencyAndEraseTimeDelayTheAnswer) {
  VirtualScanner scanner(Options("loading,latency=30,erase-ms=200"));
  SimHost host(scanner);
  ASSERT_TRUE(host.OpenDevice());
  Report answer;
  ASSERT_EQ(host.Exchange(r::Read(DATA_AREA, 4), answer), hid::Transfer::Completed);
  EXPECT_EQ(scanner.ElapsedMs(), 30u);
  ASSERT_EQ(host.Exchange(r::Erase(DATA_AREA), answer), hid::Transfer::Completed);
  // The erase time is added to the latency rather than replacing it: 30 ms for the read, then 30 +
  // 200 ms for the erase, 260 ms in total.
  EXPECT_EQ(scanner.ElapsedMs(), 30u + 230u);
}

// A timed-out read must not discard the pending answer. It is due at 1500 ms, so the first read
// gives up at 1000 and the second waits only the remaining 500, not its full 1000.
TEST(VirtualTransfers, AnswerLaterThanTheTimeOutWaitsForTheNextRead) {
  VirtualScanner scanner(Options("loading,erase-ms=1500"));
  SimHost host(scanner);
  ASSERT_TRUE(host.OpenDevice());
  Report answer;
  ASSERT_EQ(host.Write(r::Erase(DATA_AREA)), hid::Transfer::Completed);
  EXPECT_EQ(host.Read(answer, 1000), hid::Transfer::TimedOut);
  EXPECT_EQ(scanner.ElapsedMs(), 1000u);
  EXPECT_EQ(host.Read(answer, 1000), hid::Transfer::Completed);
  EXPECT_EQ(answer[1], CMD_ERASE_SECTOR);
  EXPECT_EQ(scanner.ElapsedMs(), 1500u);
}

TEST(VirtualTransfers, SleepAdvancesTheVirtualClock) {
  VirtualScanner scanner(Options("normal"));
  scanner.Sleep(100);
  scanner.Sleep(60000);
  EXPECT_EQ(scanner.ElapsedMs(), 60100u);
}

TEST(VirtualTransfers, SyncHandleWorksWithoutAnEvent) {
  VirtualScanner scanner(Options("normal"));
  SimHost host(scanner);
  ASSERT_TRUE(host.OpenDevice(hid::OpenMode::Plain));
  Report answer;
  EXPECT_EQ(host.Exchange(r::Text("%%EnterSet"), answer), hid::Transfer::Completed);
  EXPECT_EQ(answer[1], CMD_TEXT);
  EXPECT_TRUE(scanner.ProtocolErrors().empty());
}

// Transfers that fail at once, each a fault of the link that the list records.
struct MisuseCase {
  const char* name;
  std::function<hid::Transfer(VirtualScanner&)> transfer;
  const char* problem;
  // GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
  // bytes of the struct.
  friend void PrintTo(const MisuseCase& c, std::ostream* os) { *os << c.name; }
};

// Performs one transfer on the collection with the given page and usage, then releases what it
// opened. The buffer is a single 64-byte report, so length must not exceed 64; a longer transfer
// needs its own buffer.
hid::Transfer OnCollection(VirtualScanner& scanner, std::uint16_t usagePage, std::uint16_t usage, hid::OpenMode mode,
                           std::size_t length, bool write) {
  SimHost host(scanner);
  const hid::Handle h = scanner.Open(host.PathWithUsage(usagePage, usage), mode);
  // The event has to fit the open mode, because a mismatch is itself recorded and would add a
  // second entry where the misuse test expects exactly one.
  const hid::Wait e = mode == hid::OpenMode::Waited ? scanner.OpenWait() : hid::NO_WAIT;
  Report buffer = r::Erase(DATA_AREA);
  const hid::Transfer result = write ? scanner.Write(h, e, buffer.data(), length, 4000)
                                     : scanner.Read(h, e, buffer.data(), length, 1000);
  scanner.Close(h);
  if (e != hid::NO_WAIT) scanner.CloseWait(e);
  return result;
}

// Each entry should be wrong in one respect only, as the test demands a single recorded error.
// That is why the cases that open the path themselves pair a plain handle with NO_WAIT.
const MisuseCase kMisuses[] = {
    {"write_to_keyboard",
     [](VirtualScanner& s) { return OnCollection(s, 0x0001, 0x0006, hid::OpenMode::Waited, 64, true); },
     "not the scanner's vendor collection"},
    {"read_from_keyboard",
     [](VirtualScanner& s) { return OnCollection(s, 0x0001, 0x0006, hid::OpenMode::Waited, 64, false); },
     "not the scanner's vendor collection"},
    {"write_on_query_handle",
     [](VirtualScanner& s) { return OnCollection(s, 0xFF00, 0x0001, hid::OpenMode::Query, 64, true); }, "queries only"},
    {"write_of_63_bytes",
     [](VirtualScanner& s) { return OnCollection(s, 0xFF00, 0x0001, hid::OpenMode::Waited, 63, true); }, "63 bytes"},
    {"read_of_65_bytes",
     [](VirtualScanner& s) {
       // The array really is 65 bytes long, so the length passed below matches the memory behind
       // it.
       std::uint8_t big[65] = {};
       SimHost host(s);
       const hid::Handle h = s.Open(host.VendorPath(), hid::OpenMode::Plain);
       const hid::Transfer result = s.Read(h, hid::NO_WAIT, big, sizeof big, 1000);
       s.Close(h);
       return result;
     },
     "65 bytes"},
    {"write_on_closed_handle",
     [](VirtualScanner& s) {
       SimHost host(s);
       const hid::Handle h = s.Open(host.VendorPath(), hid::OpenMode::Plain);
       // The handle value is kept and used after this close, so the write meets a number that was
       // once valid.
       s.Close(h);
       const Report report = r::Erase(DATA_AREA);
       return s.Write(h, hid::NO_WAIT, report.data(), report.size(), 4000);
     },
     "not open"},
};

class TransferMisuse : public testing::TestWithParam<MisuseCase> {};

// A misuse is refused before any time passes, so the clock stays at 0 instead of moving by the
// 1000 or 4000 ms time-out, and a refused write never shows up among the delivered reports.
TEST_P(TransferMisuse, FailsAtOnceAndIsRecorded) {
  VirtualScanner scanner(Options("loading"));
  EXPECT_EQ(GetParam().transfer(scanner), hid::Transfer::Failed);
  EXPECT_EQ(scanner.ElapsedMs(), 0u);
  const auto errors = scanner.ProtocolErrors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(Contains(errors[0], GetParam().problem)) << errors[0];
  EXPECT_TRUE(scanner.OutputReports().empty());
}

// The case name becomes part of the test name, so it must be unique and free of spaces and dashes.
INSTANTIATE_TEST_SUITE_P(Link, TransferMisuse, testing::ValuesIn(kMisuses),
                         [](const testing::TestParamInfo<MisuseCase>& p) { return std::string(p.param.name); });

// Unlike the misuses above, a mismatch between event and open mode is recorded but the transfer
// still completes. Both directions are covered: an overlapped handle without an event, then a
// plain handle with one.
TEST(VirtualTransfers, EventMustMatchTheWayTheHandleWasOpened) {
  VirtualScanner scanner(Options("loading"));
  const std::string path = SimHost(scanner).VendorPath();
  const hid::Handle overlapped = scanner.Open(path, hid::OpenMode::Waited);
  const hid::Handle plain = scanner.Open(path, hid::OpenMode::Plain);
  const hid::Wait event = scanner.OpenWait();
  const Report report = r::Read(DATA_AREA, 1);
  EXPECT_EQ(scanner.Write(overlapped, hid::NO_WAIT, report.data(), 64, 4000), hid::Transfer::Completed);
  EXPECT_EQ(scanner.Write(plain, event, report.data(), 64, 4000), hid::Transfer::Completed);
  const auto errors = scanner.ProtocolErrors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_TRUE(Contains(errors[0], "overlapped"));
  EXPECT_TRUE(Contains(errors[1], "plain"));
  scanner.Close(overlapped);
  scanner.Close(plain);
  scanner.CloseWait(event);
}

// --- the switch into loading mode ------------------------------------------------

class SwitchTest : public testing::Test {
 protected:
  // Sends both texts over plain handles, each on a fresh open as the link does.
  void SendSwitchTexts(VirtualScanner& scanner) {
    // The order matters, since the second text only has an effect directly after the first. Each
    // goes out on its own open, so what the first one sets up has to survive the reopening.
    for (const char* text : {"%%EnterSet", "%%SpecCodeFC"}) {
      SimHost host(scanner);
      // A failing ASSERT leaves only this helper; the calling test carries on with its own checks.
      ASSERT_TRUE(host.OpenDevice(hid::OpenMode::Plain)) << text;
      Report answer;
      ASSERT_EQ(host.Exchange(r::Text(text), answer, 4000), hid::Transfer::Completed) << text;
      EXPECT_EQ(answer[2], ANSWER_OK);
    }
  }

  // Returns 0 whenever the bus does not show exactly three collections, which the tests read as
  // the scanner being away.
  std::uint16_t ListedProduct(VirtualScanner& scanner) {
    const auto listed = ListCollections(scanner);
    return listed.size() == 3 ? listed[2].product : 0;
  }
};

// The countdown starts when the second answer is read, at time 0 here because no latency is set.
// At 799 ms the scanner is still away and at 800 ms it is back under its other product number.
TEST_F(SwitchTest, LeavesTheBusAndComesBackInLoadingModeAfterSwitchMs) {
  VirtualScanner scanner(Options("normal,switch-ms=800"));
  SendSwitchTexts(scanner);
  EXPECT_EQ(ListedProduct(scanner), 0);  // gone once the answer was read
  scanner.Sleep(799);
  EXPECT_EQ(ListedProduct(scanner), 0);
  scanner.Sleep(1);
  EXPECT_EQ(ListedProduct(scanner), 0x0110);
  EXPECT_EQ(scanner.Model().CurrentIdentity(), Identity::Loading);
  EXPECT_TRUE(scanner.ProtocolErrors().empty());
}

TEST_F(SwitchTest, DefaultSwitchTakesHalfASecond) {
  VirtualScanner scanner(Options("normal"));
  SendSwitchTexts(scanner);
  scanner.Sleep(499);
  EXPECT_EQ(ListedProduct(scanner), 0);
  scanner.Sleep(1);
  EXPECT_EQ(ListedProduct(scanner), 0x0110);
}

// The early handle belongs to the normal identity and stays dead even after the scanner returns.
// Using it is a device failure, not a misuse of the link, so the protocol error list remains
// empty.
TEST_F(SwitchTest, HandleOpenedBeforeTheSwitchNoLongerWorks) {
  VirtualScanner scanner(Options("normal,switch-ms=100"));
  SimHost early(scanner);
  ASSERT_TRUE(early.OpenDevice());
  SendSwitchTexts(scanner);
  scanner.Sleep(100);
  ASSERT_EQ(ListedProduct(scanner), 0x0110);
  Report answer;
  EXPECT_EQ(early.Write(r::Erase(DATA_AREA)), hid::Transfer::Failed);
  EXPECT_EQ(early.Read(answer), hid::Transfer::Failed);
  EXPECT_EQ(scanner.LastErrorText(), "The device is not connected.");
  hid::Attributes attributes;
  EXPECT_FALSE(scanner.GetAttributes(early.handle(), attributes));
  // A fresh open reaches the loading-mode scanner.
  SimHost late(scanner);
  ASSERT_TRUE(late.OpenDevice());
  EXPECT_EQ(late.Exchange(r::Erase(DATA_AREA), answer), hid::Transfer::Completed);
  EXPECT_TRUE(scanner.ProtocolErrors().empty());
}

TEST_F(SwitchTest, NoReturnStaysAway) {
  VirtualScanner scanner(Options("normal,no-return"));
  SendSwitchTexts(scanner);
  // 600 steps of 100 ms make 60000 ms, far beyond the default switch time of 500 ms.
  for (int search = 0; search < 600; ++search) scanner.Sleep(100);
  EXPECT_EQ(ListedProduct(scanner), 0);
  EXPECT_EQ(scanner.ElapsedMs(), 60000u);
}

// Departure has two triggers: the second answer being read, or the grace period running out when
// nobody reads it. The switch time is counted from the departure, so the scanner is back at
// DEPARTURE_GRACE_MS + 500.
TEST_F(SwitchTest, LeavesEvenWhenTheLastAnswerIsNotFetched) {
  VirtualScanner scanner(Options("normal,switch-ms=500"));
  SimHost host(scanner);
  ASSERT_TRUE(host.OpenDevice(hid::OpenMode::Plain));
  Report answer;
  ASSERT_EQ(host.Exchange(r::Text("%%EnterSet"), answer), hid::Transfer::Completed);
  ASSERT_EQ(host.Write(r::Text("%%SpecCodeFC")), hid::Transfer::Completed);
  scanner.Sleep(DEPARTURE_GRACE_MS - 1);
  EXPECT_EQ(ListedProduct(scanner), 0x020C);
  scanner.Sleep(1);
  EXPECT_EQ(ListedProduct(scanner), 0);
  // The unread answer is lost once the device has gone.
  EXPECT_EQ(host.Read(answer), hid::Transfer::Failed);
  scanner.Sleep(500);
  EXPECT_EQ(ListedProduct(scanner), 0x0110);
}

// The two texts must follow each other directly. The first %%SpecCodeFC has no %%EnterSet before
// it, and the last one is separated from its %%EnterSet by another text, so neither starts the
// switch. All four are still answered.
TEST_F(SwitchTest, OtherTextsChangeNothing) {
  VirtualScanner scanner(Options("normal"));
  SimHost host(scanner);
  ASSERT_TRUE(host.OpenDevice(hid::OpenMode::Plain));
  Report answer;
  for (const char* text : {"%%SpecCodeFC", "%%EnterSet", "%%Something", "%%SpecCodeFC"})
    ASSERT_EQ(host.Exchange(r::Text(text), answer), hid::Transfer::Completed);
  scanner.Sleep(5000);
  EXPECT_EQ(ListedProduct(scanner), 0x020C);
}

// --- faults on request ----------------------------------------------------------

TEST(VirtualFaults, MuteAfterGivesNoAnswerFromThatReportOn) {
  VirtualScanner scanner(Options("loading,mute-after=2"));
  SimHost host(scanner);
  ASSERT_TRUE(host.OpenDevice());
  Report answer;
  EXPECT_EQ(host.Exchange(r::Erase(DATA_AREA), answer), hid::Transfer::Completed);
  EXPECT_EQ(host.Exchange(r::Read(DATA_AREA, 4), answer), hid::Transfer::Completed);
  EXPECT_EQ(host.Exchange(r::Read(DATA_AREA, 4), answer, 1000), hid::Transfer::TimedOut);
  EXPECT_EQ(host.Exchange(r::Read(DATA_AREA, 4), answer, 1000), hid::Transfer::TimedOut);
  EXPECT_EQ(scanner.ElapsedMs(), 2000u);
  EXPECT_EQ(scanner.OutputReports().size(), 4u);  // the reports still arrive
}

// A stalled write differs from a muted answer in that the report never reaches the scanner: it is
// missing from the delivered reports and the flash is untouched.
TEST(VirtualFaults, StallAfterKeepsTheWritePendingForItsTimeOut) {
  VirtualScanner scanner(Options("loading,stall-after=1"));
  SimHost host(scanner);
  ASSERT_TRUE(host.OpenDevice());
  Report answer;
  EXPECT_EQ(host.Exchange(r::Erase(DATA_AREA), answer), hid::Transfer::Completed);
  // Zeros differ from the erased value 0xFF, so a write that got through would be visible in the
  // flash.
  const std::uint8_t zeros[4] = {};
  EXPECT_EQ(host.Write(r::Write(DATA_AREA, zeros, 4), 4000), hid::Transfer::TimedOut);
  EXPECT_EQ(scanner.ElapsedMs(), 4000u);
  EXPECT_EQ(scanner.OutputReports().size(), 1u);  // never delivered
  EXPECT_EQ(scanner.Model().Flash().Bytes()[DATA_AREA], 0xFF);
  EXPECT_EQ(host.Read(answer, 1000), hid::Transfer::TimedOut);
}

// Every report counts towards the limit, not just reads: erase, write and the first read use up
// the three, so corruption begins with the second read.
TEST(VirtualFaults, CorruptAfterChangesOneByteOfEachReadBack) {
  VirtualScanner scanner(Options("loading,corrupt-after=3"));
  SimHost host(scanner);
  ASSERT_TRUE(host.OpenDevice());
  Report answer;
  const std::uint8_t data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  ASSERT_EQ(host.Exchange(r::Erase(DATA_AREA), answer), hid::Transfer::Completed);
  ASSERT_EQ(host.Exchange(r::Write(DATA_AREA, data, 10), answer), hid::Transfer::Completed);
  ASSERT_EQ(host.Exchange(r::Read(DATA_AREA, 10), answer), hid::Transfer::Completed);
  // The data of a read answer begins at byte 4, after the marker, command, status and count.
  EXPECT_TRUE(std::equal(data, data + 10, answer.begin() + 4));
  // Two rounds show that the fault persists and that it alters exactly one byte each time rather
  // than a growing number.
  for (int again = 0; again < 2; ++again) {
    ASSERT_EQ(host.Exchange(r::Read(DATA_AREA, 10), answer), hid::Transfer::Completed);
    int changed = 0;
    for (int i = 0; i < 10; ++i) changed += answer[4 + static_cast<std::size_t>(i)] != data[i];
    EXPECT_EQ(changed, 1);
  }
  // The flash itself holds the data; only the answers are wrong.
  EXPECT_TRUE(std::equal(data, data + 10, scanner.Model().Flash().Bytes() + DATA_AREA));
}

// The second write fails without using any of its time-out. Only the mouse is left on the bus, and
// unlike a switch into loading mode, waiting does not bring the scanner back.
TEST(VirtualFaults, UnplugAfterTakesTheDeviceAway) {
  VirtualScanner scanner(Options("loading,unplug-after=1"));
  SimHost host(scanner);
  ASSERT_TRUE(host.OpenDevice());
  Report answer;
  ASSERT_EQ(host.Exchange(r::Erase(DATA_AREA), answer), hid::Transfer::Completed);
  EXPECT_EQ(host.Write(r::Read(DATA_AREA, 4)), hid::Transfer::Failed);
  EXPECT_EQ(scanner.LastErrorText(), "The device is not connected.");
  EXPECT_EQ(host.Read(answer, 1000), hid::Transfer::Failed);
  EXPECT_EQ(scanner.ElapsedMs(), 0u);  // at once, no waiting
  EXPECT_EQ(host.Paths().size(), 1u);
  EXPECT_FALSE(host.OpenDevice());
  scanner.Sleep(60000);
  EXPECT_EQ(host.Paths().size(), 1u);  // and it stays away
  EXPECT_TRUE(scanner.ProtocolErrors().empty());
}

TEST(VirtualFaults, QueryOptionSetsTheStatusAnswer) {
  VirtualScanner scanner(Options("direct,query=0"));
  SimHost host(scanner);
  ASSERT_TRUE(host.OpenDevice());
  Report answer;
  ASSERT_EQ(host.Exchange(r::Query(), answer), hid::Transfer::Completed);
  EXPECT_EQ(answer[2], 0);
}

// --- trace ------------------------------------------------------------------------

TEST(VirtualTrace, EveryReportBothWaysAsOneLineOfHex) {
  VirtualScanner scanner(Options("loading,trace"));
  std::vector<std::string> lines;
  scanner.SetTraceSink([&lines](const std::string& line) { lines.push_back(line); });
  SimHost host(scanner);
  ASSERT_TRUE(host.OpenDevice());
  Report answer;
  ASSERT_EQ(host.Exchange(r::Erase(DATA_AREA), answer), hid::Transfer::Completed);
  ASSERT_EQ(lines.size(), 2u);
  // After BA and the command come the length 04 and the four address bytes. The last byte is the
  // sum of everything after BA: 47 + 04 + 00 + 12 + 00 + 00 = 5D.
  std::string out = "[out] BA 47 04 00 12 00 00 5D";
  // Eight bytes are spelled out above, so the padding starts at index 8; the answer below spells
  // out three.
  for (int i = 8; i < 64; ++i) out += " 00";
  std::string in = "[in] BA 47 00";
  for (int i = 3; i < 64; ++i) in += " 00";
  EXPECT_EQ(lines[0], out);
  EXPECT_EQ(lines[1], in);
}

TEST(VirtualTrace, UsesUpperCaseHex) {
  VirtualScanner scanner(Options("loading,trace"));
  std::vector<std::string> lines;
  scanner.SetTraceSink([&lines](const std::string& line) { lines.push_back(line); });
  SimHost host(scanner);
  ASSERT_TRUE(host.OpenDevice());
  Report answer;
  // The address 0x3FF000 and the erased byte 0xFF put hex letters into both directions.
  host.Exchange(r::Read(0x3FF000, 1), answer);
  ASSERT_EQ(lines.size(), 2u);
  // The checksum keeps only the low byte: 49 + 05 + 00 + 3F + F0 + 00 + 01 = 17E, sent as 7E. The
  // 32 characters are the six of "[out] " plus nine bytes with their separating spaces.
  EXPECT_EQ(lines[0].substr(0, 32), "[out] BA 49 05 00 3F F0 00 01 7E");
  EXPECT_EQ(lines[1].substr(0, 20), "[in] BA 49 00 01 FF ");
}

// Setting a sink is not enough to get lines; the trace option decides.
TEST(VirtualTrace, SilentWithoutTheOption) {
  VirtualScanner scanner(Options("loading"));
  std::vector<std::string> lines;
  scanner.SetTraceSink([&lines](const std::string& line) { lines.push_back(line); });
  SimHost host(scanner);
  ASSERT_TRUE(host.OpenDevice());
  Report answer;
  host.Exchange(r::Erase(DATA_AREA), answer);
  EXPECT_TRUE(lines.empty());
}

// --- clocks -------------------------------------------------------------------

TEST(VirtualClock, NowStartsAtTheClockOptionAndAdvances) {
  VirtualScanner scanner(Options("normal,clock=2024-02-28T23:59:30"));
  hid::LocalTime t = scanner.Now();
  EXPECT_EQ(t.year, 2024);
  EXPECT_EQ(t.month, 2);
  EXPECT_EQ(t.day, 28);
  EXPECT_EQ(t.hour, 23);
  EXPECT_EQ(t.minute, 59);
  EXPECT_EQ(t.second, 30);
  EXPECT_EQ(t.dayOfWeek, 3);  // Wednesday
  // 23:59:30 plus 30.5 seconds crosses midnight, which checks the carry into the day, the leap
  // day, the weekday and the milliseconds in one step.
  scanner.Sleep(30500);
  t = scanner.Now();
  EXPECT_EQ(t.month, 2);
  EXPECT_EQ(t.day, 29);  // a leap year
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.second, 0);
  EXPECT_EQ(t.milliseconds, 500);
  EXPECT_EQ(t.dayOfWeek, 4);
}

TEST(VirtualClock, ClockLineShowsWhatTheScannerWasGiven) {
  VirtualScanner scanner(Options("normal"));
  EXPECT_EQ(scanner.ClockLine(), "[virtual] clock=none");
  SimHost host(scanner);
  ASSERT_TRUE(host.OpenDevice());
  Report answer;
  // The last argument is the weekday, sent along with the date; 2 is Tuesday, counting from Sunday
  // as 0.
  ASSERT_EQ(host.Exchange(r::BinaryTime(2024, 3, 5, 14, 7, 9, 2), answer, 4000), hid::Transfer::Completed);
  EXPECT_EQ(scanner.ClockLine(), "[virtual] clock=2024-03-05T14:07:09 weekday=2");
}

TEST(VirtualClock, DirectModeTakesTheClockText) {
  VirtualScanner scanner(Options("direct"));
  SimHost host(scanner);
  ASSERT_TRUE(host.OpenDevice());
  Report answer;
  // The 14 digits after %%SpecCode88 are year, month, day, hour, minute and second. The text
  // carries no weekday, so the 3 in the clock line has to be worked out from the date.
  ASSERT_EQ(host.Exchange(r::Text("%%SpecCode8820251231235958"), answer, 4000), hid::Transfer::Completed);
  EXPECT_EQ(scanner.ClockLine(), "[virtual] clock=2025-12-31T23:59:58 weekday=3");
  EXPECT_TRUE(scanner.ProtocolErrors().empty());
}

TEST(VirtualClock, RealtimeReallyWaits) {
  VirtualScanner scanner(Options("normal,realtime"));
  scanner.Sleep(20);
  // A real sleep may run over, so only the lower bound can be checked.
  EXPECT_GE(scanner.ElapsedMs(), 20u);
}

// The dialogs' clock: what the user sees moves with the steady clock, while
// the waits of the jobs stay on the virtual one.
TEST(VirtualClock, WallClockFollowsTheSteadyClockWhileWaitsStayVirtual) {
  VirtualOptions options = Options("normal,clock=2024-03-05T14:07:09");
  options.wallClock = true;
  VirtualScanner scanner(options);
  // Turns a time of day into milliseconds, for example 14:07:09 into 50829000. The value wraps at
  // midnight, so the start time in the options must stay well clear of it.
  auto msOfDay = [](const hid::LocalTime& t) {
    return ((t.hour * 60 + t.minute) * 60 + t.second) * 1000 + t.milliseconds;
  };
  const int start = msOfDay(scanner.Now());
  scanner.Sleep(60000);
  EXPECT_GE(scanner.ElapsedMs(), 60000u) << "the wait is on the virtual clock";
  EXPECT_LT(msOfDay(scanner.Now()) - start, 60000) << "the clock shown took the virtual wait";
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_GE(msOfDay(scanner.Now()) - start, 30) << "the clock shown stood still";
}

// The read blocks for real in its own thread, and a write from this thread must wake it.
TEST(VirtualClock, RealtimeReadWakesForAnAnswerFromAnotherThread) {
  VirtualScanner scanner(Options("loading,realtime"));
  SimHost host(scanner);
  ASSERT_TRUE(host.OpenDevice());
  Report answer;
  // Starts as Failed so that only a read that really completed can satisfy the check after the
  // join.
  hid::Transfer result = hid::Transfer::Failed;
  std::thread reader([&] { result = host.Read(answer, 60000); });
  scanner.Sleep(10);  // most likely the reader waits by now; either way it must get the answer
  const Report erase = r::Erase(DATA_AREA);
  ASSERT_EQ(scanner.Write(host.handle(), host.event(), erase.data(), erase.size(), 4000), hid::Transfer::Completed);
  // The result and the answer are written by the reader thread, so they may be looked at only
  // after this join.
  reader.join();
  EXPECT_EQ(result, hid::Transfer::Completed);
  EXPECT_EQ(answer[1], CMD_ERASE_SECTOR);
  // Less than the read's time-out has passed, so it was the answer that ended the wait.
  EXPECT_LT(scanner.ElapsedMs(), 60000u);
}

// --- thread safety ------------------------------------------------------------

TEST(VirtualThreads, CountsCanBeReadWhileAWorkerTransfers) {
  VirtualScanner scanner(Options("loading"));
  std::thread worker([&scanner] {
    SimHost host(scanner);
    Report answer;
    for (int i = 0; i < 200; ++i) {
      // Leaving early on a failed open still shows up, because the final count of 200 reports
      // would then be short.
      if (!host.OpenDevice()) return;
      host.Exchange(r::Read(DATA_AREA, 52), answer);
      host.CloseDevice();
    }
  });
  // Meant for a thread-sanitizer build: the reads race the worker's changes.
  for (int i = 0; i < 2000; ++i) {
    // These are upper bounds, since this thread may look at any stage of the worker's open,
    // transfer and close. Exact values can be checked only after the join.
    EXPECT_LE(scanner.OpenHandles(), 2u);
    EXPECT_LE(scanner.OpenEvents(), 1u);
  }
  worker.join();
  EXPECT_EQ(scanner.OutputReports().size(), 200u);
  EXPECT_EQ(scanner.OpenHandles() + scanner.OpenEvents() + scanner.OpenInterfaceSets(), 0u);
  EXPECT_TRUE(scanner.ProtocolErrors().empty());
}

}  // namespace
