// The flash commands' reports byte for byte, the bytes they leave alone, and
// the texts of each failed exchange.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>

#include "format/scanner_protocol.h"
#include "loader/flash/flash_commands.h"
#include "support/report_bytes.h"
#include "support/scanner_fixture.h"
#include "support/test_image.h"

namespace {

constexpr std::uint32_t DATA_AREA = 0x120000;

template <typename Base = ::testing::Test>
class CommandFixtureOf : public ScannerFixtureOf<Base> {
 protected:
  // The scanner found and opened as a job opens it.
  void Open(const std::string& options) {
    this->Start(options);
    ASSERT_NE(FindScanner(), FIND_NONE);
    device_ = std::make_unique<JobDevice>();
    ASSERT_TRUE(device_->IsOpen());
  }
  void TearDown() override {
    device_.reset();
    ScannerFixtureOf<Base>::TearDown();
  }
  hid::Handle handle() const { return device_->handle(); }
  hid::Event event() const { return device_->event(); }
  Report Last() {
    const std::vector<Report> reports = this->scanner().OutputReports();
    EXPECT_FALSE(reports.empty());
    return reports.empty() ? Report{} : reports.back();
  }

  std::unique_ptr<JobDevice> device_;
};

using FlashCommand = CommandFixtureOf<>;

Bytes Pattern(std::size_t n) {
  Bytes data(n);
  for (std::size_t i = 0; i < n; ++i) data[i] = PatternByte(i);
  return data;
}

// --- the worked examples -----------------------------------------------------

using Command = FlashCommandResult (*)(hid::Handle, hid::Event);

struct ExampleCase {
  const char* name;
  const char* identity;
  Command command;
  std::size_t first, last;
  const char* bytes;
};

void PrintTo(const ExampleCase& c, std::ostream* os) { *os << c.name; }

std::string Name(const ::testing::TestParamInfo<ExampleCase>& info) { return info.param.name; }

class WorkedExample : public CommandFixtureOf<::testing::TestWithParam<ExampleCase>> {};

TEST_P(WorkedExample, GoesOnTheWireAsGiven) {
  Open(GetParam().identity);
  std::memset(g_outReport, 0x11, sizeof g_outReport);  // byte 0 included: the write sets it
  EXPECT_EQ(GetParam().command(handle(), event()), FlashCommandResult::Completed);
  EXPECT_EQ(Slice(Last(), GetParam().first, GetParam().last), Hex(GetParam().bytes));
  EXPECT_TRUE(window_.events.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Reports, WorkedExample,
    ::testing::Values(ExampleCase{"EraseAt120000", "loading",
                                  [](hid::Handle h, hid::Event e) { return EraseSector(h, e, DATA_AREA); }, 0, 7,
                                  "BA 47 04 00 12 00 00 5D"},
                      ExampleCase{"Read52At120000", "loading",
                                  [](hid::Handle h, hid::Event e) {
                                    std::uint8_t data[52];
                                    return ReadBlock(h, e, 52, DATA_AREA, data);
                                  },
                                  0, 8, "BA 49 05 00 12 00 00 34 94"},
                      ExampleCase{"AddressCarriesItsLow32Bits", "loading",
                                  [](hid::Handle h, hid::Event e) { return EraseSector(h, e, 0xAB00123000ULL); }, 0, 7,
                                  "BA 47 04 00 12 30 00 8D"},
                      ExampleCase{"FinishLoading", "loading", FinishLoading, 0, 8, "BA 4A 04 00 00 00 00 6B 04"},
                      ExampleCase{"FinishDirectFlag0", "direct",
                                  [](hid::Handle h, hid::Event e) { return FinishDirect(h, e, 0); }, 0, 3,
                                  "BA 62 02 00"},
                      ExampleCase{"FinishDirectFlag0Check", "direct",
                                  [](hid::Handle h, hid::Event e) { return FinishDirect(h, e, 0); }, 7, 8, "50 05"},
                      ExampleCase{"FinishDirectFlag1", "direct",
                                  [](hid::Handle h, hid::Event e) { return FinishDirect(h, e, 1); }, 0, 3,
                                  "BA 62 02 01"},
                      ExampleCase{"FinishDirectFlag1Check", "direct",
                                  [](hid::Handle h, hid::Event e) { return FinishDirect(h, e, 1); }, 7, 8, "50 05"}),
    Name);

// --- write and read blocks ---------------------------------------------------

TEST_F(FlashCommand, WriteOfNoBytesIsTheAddressAndItsSumOnAClearedReport) {
  Open("loading");
  ASSERT_EQ(EraseSector(handle(), event(), DATA_AREA), FlashCommandResult::Completed);
  std::memset(g_outReport, 0xEE, sizeof g_outReport);
  const std::uint8_t none[1] = {0x77};  // a real address: nothing of it is sent
  EXPECT_EQ(WriteBlock(handle(), event(), 0, DATA_AREA, none), FlashCommandResult::Completed);
  const Report sent = Last();
  EXPECT_EQ(Slice(sent, 0, 7), Hex("BA 48 04 00 12 00 00 5E"));
  EXPECT_EQ(Slice(sent, 8, 63), Bytes(56, 0));
}

TEST_F(FlashCommand, WriteOf52BytesPutsItsSumInByte59) {
  Open("loading");
  ASSERT_EQ(EraseSector(handle(), event(), DATA_AREA), FlashCommandResult::Completed);
  std::memset(g_outReport, 0xEE, sizeof g_outReport);
  const Bytes data = Pattern(52);
  EXPECT_EQ(WriteBlock(handle(), event(), 52, DATA_AREA + 0x34, data.data()), FlashCommandResult::Completed);
  const Report sent = Last();
  EXPECT_EQ(Slice(sent, 0, 6), Hex("BA 48 38 00 12 00 34"));
  EXPECT_EQ(Slice(sent, 7, 58), data);
  EXPECT_EQ(sent[59], SumOf(sent, 1, 58));
  EXPECT_EQ(Slice(sent, 60, 63), Bytes(4, 0));
  EXPECT_EQ(Bytes(scanner().Model().Flash().Bytes() + DATA_AREA + 0x34,
                  scanner().Model().Flash().Bytes() + DATA_AREA + 0x34 + 52),
            data);
}

TEST_F(FlashCommand, ReadOf40BytesCopiesInputBytes4To43) {
  Open("loading");
  const Bytes data = Pattern(52);
  ASSERT_EQ(EraseSector(handle(), event(), DATA_AREA), FlashCommandResult::Completed);
  ASSERT_EQ(WriteBlock(handle(), event(), 52, DATA_AREA, data.data()), FlashCommandResult::Completed);
  Bytes destination(52, 0xCC);
  EXPECT_EQ(ReadBlock(handle(), event(), 40, DATA_AREA, destination.data()), FlashCommandResult::Completed);
  const Report sent = Last();
  EXPECT_EQ(sent[7], 0x28);
  EXPECT_EQ(sent[8], SumOf(sent, 1, 7));
  EXPECT_EQ(Bytes(destination.begin(), destination.begin() + 40), Bytes(data.begin(), data.begin() + 40));
  EXPECT_EQ(Bytes(destination.begin() + 40, destination.end()), Bytes(12, 0xCC));
  EXPECT_EQ(Bytes(g_inReport + 4, g_inReport + 44), Bytes(data.begin(), data.begin() + 40));
}

// --- bytes behind the fields ---------------------------------------------------

TEST_F(FlashCommand, EraseAndReadKeepWhatThePreviousReportLeftBehindTheirFields) {
  Open("loading");
  const Bytes data = Pattern(52);
  ASSERT_EQ(EraseSector(handle(), event(), DATA_AREA), FlashCommandResult::Completed);
  ASSERT_EQ(WriteBlock(handle(), event(), 52, DATA_AREA, data.data()), FlashCommandResult::Completed);
  std::uint8_t back[52];
  ASSERT_EQ(ReadBlock(handle(), event(), 52, DATA_AREA, back), FlashCommandResult::Completed);
  ASSERT_EQ(EraseSector(handle(), event(), DATA_AREA + 0x1000), FlashCommandResult::Completed);
  const std::vector<Report> r = scanner().OutputReports();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(Slice(r[2], 9, 63), Slice(r[1], 9, 63));  // the read after the write
  EXPECT_EQ(Slice(r[3], 8, 63), Slice(r[2], 8, 63));  // the erase after the read
  EXPECT_EQ(Slice(r[3], 0, 7), Hex("BA 47 04 00 12 10 00 6D"));
}

TEST_F(FlashCommand, FinishDirectLeavesBytes4To6AsThePreviousReportHadThem) {
  Open("direct");
  const Bytes data = Pattern(4);
  ASSERT_EQ(EraseSector(handle(), event(), 0x3AB000), FlashCommandResult::Completed);
  ASSERT_EQ(WriteBlock(handle(), event(), 4, 0x3AB123, data.data()), FlashCommandResult::Completed);
  ASSERT_EQ(FinishDirect(handle(), event(), 1), FlashCommandResult::Completed);
  const std::vector<Report> r = scanner().OutputReports();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(Slice(r[2], 4, 6), Hex("3A B1 23"));  // the write's address, 0x003AB123
  EXPECT_EQ(Slice(r[2], 9, 63), Slice(r[1], 9, 63));
  EXPECT_EQ(scanner().Model().DirectFinishFlags(), Bytes{1});
}

// --- failed exchanges ----------------------------------------------------------

struct FailureCase {
  const char* name;
  const char* options;
  Command command;
  Events events;
  std::uint64_t elapsedMs;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

std::string FailureName(const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; }

class FailedExchange : public CommandFixtureOf<::testing::TestWithParam<FailureCase>> {};

TEST_P(FailedExchange, ReportsItsText) {
  Open(GetParam().options);
  // The scanner that is gone fails the report at once.
  const FlashCommandResult want = GetParam().elapsedMs > 0 ? FlashCommandResult::TimedOut
                                                           : FlashCommandResult::ReportFailed;
  EXPECT_EQ(GetParam().command(handle(), event()), want);
  EXPECT_EQ(window_.events, GetParam().events);
  EXPECT_EQ(scanner().ElapsedMs(), GetParam().elapsedMs);
}

Command EraseFirstSector = [](hid::Handle h, hid::Event e) { return EraseSector(h, e, DATA_AREA); };
Command WriteZeros = [](hid::Handle h, hid::Event e) {
  const Bytes data(52, 0x00);  // clears bits only: no erase needed
  return WriteBlock(h, e, 52, DATA_AREA, data.data());
};
Command ReadBack = [](hid::Handle h, hid::Event e) {
  std::uint8_t data[52];
  return ReadBlock(h, e, 52, DATA_AREA, data);
};
Command FinishDirect1 = [](hid::Handle h, hid::Event e) { return FinishDirect(h, e, 1); };

INSTANTIATE_TEST_SUITE_P(
    Rows, FailedExchange,
    ::testing::Values(
        FailureCase{
            "EraseWrite", "loading,stall-after=0", EraseFirstSector, {TIMED_OUT_BOX, "log:Erase烧录失败!"}, 4000},
        FailureCase{"EraseRead", "loading,mute-after=0", EraseFirstSector, {"log:SPI擦除失败!"}, 1000},
        FailureCase{"EraseAtOnce", "loading,unplug-after=0", EraseFirstSector, {}, 0},
        FailureCase{"WriteWrite", "loading,stall-after=0", WriteZeros, {TIMED_OUT_BOX, "log:WRITE烧录失败!"}, 4000},
        FailureCase{"WriteRead", "loading,mute-after=0", WriteZeros, {"log:SPI写入校验失败!"}, 1000},
        FailureCase{"WriteAtOnce", "loading,unplug-after=0", WriteZeros, {}, 0},
        FailureCase{"ReadWrite", "loading,stall-after=0", ReadBack, {TIMED_OUT_BOX, "log:SPI读取烧录失败!"}, 4000},
        FailureCase{"ReadRead", "loading,mute-after=0", ReadBack, {"log:SPI读取校验失败!"}, 1000},
        FailureCase{"ReadAtOnce", "loading,unplug-after=0", ReadBack, {}, 0},
        FailureCase{
            "FinishLoadingWrite", "loading,stall-after=0", FinishLoading, {TIMED_OUT_BOX, "message:烧录失败!"}, 4000},
        FailureCase{"FinishLoadingRead", "loading,mute-after=0", FinishLoading, {"message:校验失败!"}, 1000},
        FailureCase{"FinishLoadingAtOnce", "loading,unplug-after=0", FinishLoading, {}, 0},
        FailureCase{
            "FinishDirectWrite", "direct,stall-after=0", FinishDirect1, {TIMED_OUT_BOX, "message:烧录失败!"}, 4000},
        FailureCase{"FinishDirectRead", "direct,mute-after=0", FinishDirect1, {"message:校验失败!"}, 1000},
        FailureCase{"FinishDirectAtOnce", "direct,unplug-after=0", FinishDirect1, {}, 0}),
    FailureName);

TEST_F(FlashCommand, FailedReadLeavesTheDestinationAlone) {
  Open("loading,mute-after=0");
  Bytes destination(52, 0xCC);
  EXPECT_EQ(ReadBlock(handle(), event(), 52, DATA_AREA, destination.data()), FlashCommandResult::TimedOut);
  EXPECT_EQ(destination, Bytes(52, 0xCC));
}

TEST_F(FlashCommand, ReadThatFailsAtOnceCopiesZeros) {
  Open("loading,unplug-after=0");
  Bytes destination(52, 0xCC);
  EXPECT_EQ(ReadBlock(handle(), event(), 52, DATA_AREA, destination.data()), FlashCommandResult::ReportFailed);
  EXPECT_EQ(destination, Bytes(52, 0x00));
}

// --- the direct-mode query -------------------------------------------------------

class Query : public ScannerFixture {
 protected:
  std::uint8_t Ask(const std::string& options) {
    Start(options);
    EXPECT_EQ(FindScanner(), FIND_DIRECT);
    return QueryDirectState();
  }
};

TEST_F(Query, IsClearedGuardedAndChecked) {
  std::memset(g_outReport, 0xEE, sizeof g_outReport);
  EXPECT_EQ(Ask("direct"), DIRECT_READY);
  const std::vector<Report> reports = scanner().OutputReports();
  ASSERT_EQ(reports.size(), 1u);
  const Report& sent = reports[0];
  EXPECT_EQ(Slice(sent, 0, 6), Hex("BA 64 04 51 5A A5 0D"));
  const std::uint16_t crc = ReferenceCrc16(Slice(sent, 1, 6));
  EXPECT_EQ(Slice(sent, 7, 8), (Bytes{static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)}));
  EXPECT_EQ(Slice(sent, 9, 63), Bytes(55, 0));
  EXPECT_TRUE(window_.events.empty());
}

struct QueryCase {
  const char* options;
  std::uint8_t result;
  Events events;
};

void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.options; }

class QueryAnswer : public ScannerFixtureOf<::testing::TestWithParam<QueryCase>> {};

TEST_P(QueryAnswer, IsTheStatusByteOr0xFFOnATimeOut) {
  Start(GetParam().options);
  ASSERT_EQ(FindScanner(), FIND_DIRECT);
  EXPECT_EQ(QueryDirectState(), GetParam().result);
  EXPECT_EQ(window_.events, GetParam().events);
  EXPECT_EQ(scanner().OpenHandles(), 0u);  // it opens and closes the device itself
  EXPECT_EQ(scanner().OpenEvents(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Rows, QueryAnswer,
                         ::testing::Values(QueryCase{"direct,query=0", 0, {}}, QueryCase{"direct,query=1", 1, {}},
                                           QueryCase{"direct,query=2", 2, {}}, QueryCase{"direct,query=254", 254, {}},
                                           QueryCase{"direct,stall-after=0", 0xFF, {TIMED_OUT_BOX}},
                                           QueryCase{"direct,mute-after=0", 0xFF, {}}));

TEST_F(Query, PathThatCannotBeOpenedCountsAsReady) {
  Start("direct,query=0");
  ASSERT_EQ(FindScanner(), FIND_DIRECT);
  scanner().refuseOpen = hid::OpenMode::Overlapped;
  EXPECT_EQ(QueryDirectState(), 1);
  EXPECT_EQ(window_.events, (Events{"log:设备不存在"}));
  EXPECT_TRUE(scanner().OutputReports().empty());
}

}  // namespace
