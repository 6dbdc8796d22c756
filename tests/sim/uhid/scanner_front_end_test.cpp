// The uhid front end's logic, without a kernel: what goes on the bus and
// when, for each report the kernel hands over. Times are given, not waited.
#include "sim/uhid/scanner_front_end.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/platform/hid_report_descriptor.h"
#include "sim/report_builder.h"
#include "sim/uhid/uhid_descriptor.h"

namespace {

using Kind = BusStep::Kind;
namespace tr = test_reports;

// The same two collections in either order: the keyboard's reports stay
// apart from the vendor collection's 64-byte command reports.
TEST(ScannerDescriptor, BothOrdersHoldTheKeyboardAndTheVendorCollectionOf64ByteReports) {
  struct Case {
    CollectionOrder order;
    std::size_t keyboardAt, vendorAt;
  };
  for (const Case& c : {Case{CollectionOrder::KeyboardFirst, 0, 1}, Case{CollectionOrder::VendorFirst, 1, 0}}) {
    SCOPED_TRACE(c.vendorAt == 0 ? "vendor first" : "keyboard first");
    const std::vector<std::uint8_t> bytes = ScannerReportDescriptor(c.order);
    const hid::ReportDescriptor d = hid::ParseReportDescriptor(bytes);
    ASSERT_TRUE(d.ok()) << hid::DescriptorErrorName(d.error);
    ASSERT_EQ(d.collections.size(), 2u);
    const hid::CollectionCaps& keyboard = d.collections[c.keyboardAt];
    EXPECT_EQ(keyboard.usagePage, 0x0001);
    EXPECT_EQ(keyboard.usage, 0x0006);
    EXPECT_TRUE(keyboard.inputReportIds[KEYBOARD_REPORT_ID]);
    EXPECT_FALSE(keyboard.inputReportIds[OUT_REPORT_ID]);
    const hid::CollectionCaps& vendor = d.collections[c.vendorAt];
    EXPECT_EQ(vendor.usagePage, 0xFF00);
    EXPECT_EQ(vendor.usage, 0x0001);
    EXPECT_TRUE(vendor.usesReportIds);
    EXPECT_TRUE(vendor.inputReportIds[OUT_REPORT_ID]);
    EXPECT_EQ(vendor.inputReportIds.count(), 1u);
    EXPECT_EQ(vendor.inputReportByteLength, REPORT_LENGTH);
    EXPECT_EQ(vendor.outputReportByteLength, REPORT_LENGTH);
  }
  EXPECT_EQ(ScannerReportDescriptor(), ScannerReportDescriptor(CollectionOrder::KeyboardFirst))
      << "the scanner's own order unless told otherwise";
}

TEST(ScannerDescriptor, OrderNamesAreTakenExactly) {
  struct Case {
    const char* text;
    bool ok;
    CollectionOrder order;
  };
  for (const Case& c :
       {Case{"keyboard-first", true, CollectionOrder::KeyboardFirst},
        Case{"vendor-first", true, CollectionOrder::VendorFirst}, Case{"", false, CollectionOrder::KeyboardFirst},
        Case{"vendor", false, CollectionOrder::KeyboardFirst},
        Case{"Vendor-First", false, CollectionOrder::KeyboardFirst},
        Case{"vendor-first,", false, CollectionOrder::KeyboardFirst}}) {
    SCOPED_TRACE(c.text);
    // Starts from the order that a wrong name must leave alone.
    CollectionOrder order = c.ok ? (c.order == CollectionOrder::VendorFirst ? CollectionOrder::KeyboardFirst
                                                                            : CollectionOrder::VendorFirst)
                                 : CollectionOrder::KeyboardFirst;
    EXPECT_EQ(ParseCollectionOrder(c.text, order), c.ok);
    EXPECT_EQ(order, c.order);
  }
}

class FrontEnd : public ::testing::Test {
 protected:
  void Start(const std::string& options) {
    VirtualOptions parsed;
    std::string error;
    ASSERT_TRUE(ParseVirtualOptions(options, parsed, error)) << error;
    ASSERT_TRUE(CheckFrontEndOptions(parsed, error)) << error;
    front_.emplace(parsed);
  }
  void Send(const Report& report, std::uint64_t ms) { front_->TakeOutput(report.data(), report.size(), ms); }
  std::vector<BusStep> Due(std::uint64_t ms) { return front_->TakeDue(ms); }
  ScannerFrontEnd& F() { return *front_; }

  // Sends `report` at `ms` and returns the answer that is due at once.
  Report Exchange(const Report& report, std::uint64_t ms) {
    Send(report, ms);
    const std::vector<BusStep> steps = Due(ms);
    EXPECT_EQ(steps.size(), 1u);
    if (steps.size() != 1 || steps[0].kind != Kind::Input) return {};
    return steps[0].report;
  }

  std::optional<ScannerFrontEnd> front_;
};

TEST_F(FrontEnd, AnswerIsAFullInputReportThatComesAfterTheLatency) {
  Start("normal,latency=30");
  EXPECT_EQ(F().ProductOnBus(), 0x020C);
  Send(tr::Text("hello"), 100);
  EXPECT_EQ(F().NextDueMs(), 130u);
  EXPECT_TRUE(Due(129).empty());
  const std::vector<BusStep> steps = Due(130);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].kind, Kind::Input);
  EXPECT_EQ(steps[0].report.size(), REPORT_LENGTH);
  EXPECT_EQ(steps[0].report[0], OUT_REPORT_ID);
  EXPECT_EQ(steps[0].report[1], CMD_TEXT);
  EXPECT_EQ(steps[0].report[2], ANSWER_OK);
  EXPECT_TRUE(F().Model().ProtocolErrors().empty());
  EXPECT_FALSE(F().NextDueMs());
}

TEST_F(FrontEnd, EraseTimeDelaysTheEraseAndNeverLetsALaterAnswerOvertakeIt) {
  Start("loading,erase-ms=50");
  Send(tr::Erase(0x1000), 0);
  Send(tr::Read(0x1000, 4), 1);
  EXPECT_TRUE(Due(49).empty());
  const std::vector<BusStep> steps = Due(50);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].report[1], CMD_ERASE_SECTOR);
  EXPECT_EQ(steps[1].report[1], CMD_READ_BLOCK);
  EXPECT_EQ(steps[1].report[4], 0xFF);  // the erased sector
}

TEST_F(FrontEnd, SwitchLeavesAfterTheAnswerAndComesBackInLoadingModeAfterTheSwitchTime) {
  Start("normal,switch-ms=300");
  EXPECT_EQ(Exchange(tr::Text(TEXT_ENTER_SET), 0)[2], ANSWER_OK);
  EXPECT_EQ(Exchange(tr::Text(TEXT_SPEC_CODE_FC), 10)[2], ANSWER_OK);
  EXPECT_EQ(F().ProductOnBus(), 0x020C) << "the answer has to be fetched first";
  EXPECT_TRUE(Due(10 + DEPARTURE_DELAY_MS - 1).empty());
  std::vector<BusStep> steps = Due(10 + DEPARTURE_DELAY_MS);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].kind, Kind::Leave);
  EXPECT_EQ(F().ProductOnBus(), 0);
  EXPECT_TRUE(Due(10 + DEPARTURE_DELAY_MS + 299).empty());
  steps = Due(10 + DEPARTURE_DELAY_MS + 300);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].kind, Kind::Arrive);
  EXPECT_EQ(steps[0].productId, 0x0110);
  EXPECT_EQ(F().ProductOnBus(), 0x0110);
  EXPECT_TRUE(F().Model().ProtocolErrors().empty());
}

TEST_F(FrontEnd, StepsThatFellDueTogetherComeInTheirOrder) {
  Start("normal,switch-ms=100");
  Send(tr::Text(TEXT_ENTER_SET), 0);
  Send(tr::Text(TEXT_SPEC_CODE_FC), 0);
  const std::vector<BusStep> steps = Due(10'000);  // a loop that was held up
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[0].kind, Kind::Input);
  EXPECT_EQ(steps[1].kind, Kind::Input);
  EXPECT_EQ(steps[2].kind, Kind::Leave);
  EXPECT_EQ(steps[3].kind, Kind::Arrive);
}

TEST_F(FrontEnd, NoReturnStaysOffTheBus) {
  Start("normal,no-return");
  Send(tr::Text(TEXT_ENTER_SET), 0);
  Send(tr::Text(TEXT_SPEC_CODE_FC), 0);
  EXPECT_EQ(Due(DEPARTURE_DELAY_MS).back().kind, Kind::Leave);
  EXPECT_FALSE(F().NextDueMs());
  EXPECT_TRUE(Due(1'000'000).empty());
  EXPECT_EQ(F().ProductOnBus(), 0);
}

TEST_F(FrontEnd, AReportBehindTheSwitchCommandFindsTheScannerLeaving) {
  Start("normal,latency=20");
  Send(tr::Text(TEXT_ENTER_SET), 0);
  Send(tr::Text(TEXT_SPEC_CODE_FC), 0);
  Send(tr::Text("late"), 5);  // before the answer to "%%SpecCodeFC" went out
  const std::vector<BusStep> steps = Due(5);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].kind, Kind::Leave);
  EXPECT_EQ(F().Model().ReportsHandled(), 2u);
  EXPECT_EQ(Due(10'000).back().kind, Kind::Arrive);
}

struct MuteCase {
  const char* options;
  unsigned answered;  // of four text reports
  // The case's name is its options, so the test's name is the same on every run.
  friend void PrintTo(const MuteCase& c, std::ostream* os) { *os << '"' << c.options << '"'; }
};

class MuteAfter : public FrontEnd, public ::testing::WithParamInterface<MuteCase> {};

TEST_P(MuteAfter, AnswersStopAfterTheGivenCountButTheReportsStillTakeEffect) {
  Start(GetParam().options);
  unsigned answered = 0;
  for (std::uint64_t ms = 0; ms < 4; ++ms) {
    Send(tr::Text("abc"), ms);
    answered += static_cast<unsigned>(Due(ms).size());
  }
  EXPECT_EQ(answered, GetParam().answered);
  EXPECT_EQ(F().Model().ReportsHandled(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Counts, MuteAfter,
                         ::testing::Values(MuteCase{"normal", 4}, MuteCase{"normal,mute-after=0", 0},
                                           MuteCase{"normal,mute-after=1", 1}, MuteCase{"normal,mute-after=3", 3}));

TEST_F(FrontEnd, MutedSwitchCommandLeavesAtOnce) {
  Start("normal,mute-after=1,switch-ms=200");
  Exchange(tr::Text(TEXT_ENTER_SET), 0);
  Send(tr::Text(TEXT_SPEC_CODE_FC), 7);
  std::vector<BusStep> steps = Due(7);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].kind, Kind::Leave);
  steps = Due(207);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].productId, 0x0110);
}

TEST_F(FrontEnd, UnplugAfterTakesItOffTheBusForGood) {
  Start("direct,unplug-after=2");
  Exchange(tr::Query(), 0);
  Exchange(tr::Query(), 1);
  Send(tr::Query(), 2);
  const std::vector<BusStep> steps = Due(2);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].kind, Kind::Leave);
  EXPECT_EQ(F().ProductOnBus(), 0);
  EXPECT_FALSE(F().NextDueMs());
  EXPECT_EQ(F().Model().ReportsHandled(), 2u);
}

TEST_F(FrontEnd, KeyboardLedReportDoesNotReachTheScannerNorCountForFaults) {
  Start("normal,mute-after=1");
  const std::uint8_t leds[2] = {KEYBOARD_REPORT_ID, 0x02};
  F().TakeOutput(leds, sizeof leds, 0);
  EXPECT_TRUE(Due(0).empty());
  EXPECT_EQ(F().KeyboardOutputs(), 1u);
  EXPECT_EQ(F().Model().ReportsHandled(), 0u);
  EXPECT_EQ(Exchange(tr::Text("abc"), 1)[1], CMD_TEXT);  // still the first scanner report
  EXPECT_TRUE(F().Model().ProtocolErrors().empty());
}

TEST_F(FrontEnd, ShortReportIsAProtocolErrorAndAnsweredRejected) {
  Start("normal");
  const Report full = tr::Text("abc");
  F().TakeOutput(full.data(), 10, 0);
  const std::vector<BusStep> steps = Due(0);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].report[2], ANSWER_REJECTED);
  EXPECT_EQ(F().Model().ProtocolErrors().size(), 1u);
  EXPECT_EQ(F().ErrorCountLine(), "[virtual] protocol-errors=1");
}

TEST_F(FrontEnd, CorruptAfterChangesTheLastByteOfLaterReadBlocks) {
  Start("loading,corrupt-after=3");
  const std::uint8_t data[4] = {0x11, 0x22, 0x33, 0x44};
  Exchange(tr::Erase(0), 0);
  Exchange(tr::Write(0, data, sizeof data), 1);
  const Report good = Exchange(tr::Read(0, sizeof data), 2);
  const Report bad = Exchange(tr::Read(0, sizeof data), 3);
  EXPECT_EQ(good[4 + 3], 0x44);
  EXPECT_EQ(bad[4 + 3], 0x44 ^ 0x01);
  EXPECT_EQ(bad[4], 0x11);
}

TEST_F(FrontEnd, ClockLineShowsTheTimeTheScannerWasGiven) {
  Start("normal");
  EXPECT_EQ(F().ClockLine(), "[virtual] clock=none");
  Exchange(tr::BinaryTime(2024, 3, 5, 14, 7, 9, 2), 0);
  EXPECT_EQ(F().ClockLine(), "[virtual] clock=2024-03-05T14:07:09 weekday=2");
}

TEST(FrontEndOptions, StallAfterIsRefusedTheOthersAreTaken) {
  VirtualOptions options;
  std::string error;
  ASSERT_TRUE(ParseVirtualOptions("normal,latency=5,mute-after=2,no-return", options, error));
  EXPECT_TRUE(CheckFrontEndOptions(options, error));
  ASSERT_TRUE(ParseVirtualOptions("normal,stall-after=2", options, error));
  EXPECT_FALSE(CheckFrontEndOptions(options, error));
  EXPECT_NE(error.find("stall-after"), std::string::npos);
}

// Every option of the virtual scanner's table, given: the front end takes
// it unless it names a refusal for it, and then the error names the option.
TEST(FrontEndOptions, EachOptionOfTheTableIsTakenOrRefusedByName) {
  for (const VirtualOption& option : VIRTUAL_OPTIONS) {
    SCOPED_TRACE(option.name);
    const std::string_view kind = option.value ? option.value : "";
    const std::string value = kind == "YYYY-MM-DDTHH:MM:SS" ? "2024-03-05T14:07:09" : kind == "FILE" ? "x.bin" : "3";
    VirtualOptions options;
    std::string error;
    ASSERT_TRUE(
        ParseVirtualOptions(option.value ? std::string(option.name) + "=" + value : option.name, options, error))
        << error;
    const bool refused = FrontEndRefusal(option.name) != nullptr;
    EXPECT_EQ(CheckFrontEndOptions(options, error), !refused);
    if (refused) {
      EXPECT_EQ(error.rfind(std::string(option.name) + ": ", 0), 0u) << error;
    }
  }
}

}  // namespace
