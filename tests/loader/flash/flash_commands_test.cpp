// The flash commands: the bytes each builder writes (and those it leaves
// alone), one table run without a device; then the exchanges on the virtual
// scanner, and the texts of each failed one.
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

// Goes into a report with the highest byte first: 00 12 00 00.
constexpr std::uint32_t DATA_AREA = 0x120000;

// The values follow the index, so data that arrives shifted or cut can be told from the original.
Bytes Pattern(std::size_t n) {
  Bytes data(n);
  for (std::size_t i = 0; i < n; ++i) data[i] = PatternByte(i);
  return data;
}

// --- command -> bytes ---------------------------------------------------------

struct BytesCase {
  // Becomes part of the test's name, so it may hold only letters and digits and must be unique in
  // the table.
  const char* name;
  // A plain function pointer: a lambda in the table cannot capture anything, so its arguments are
  // written out in its body. BuildFinishLoading takes only the report and fits as it is.
  void (*build)(ReportBuffer& report);
  const char* bytes;  // bytes 1.. as the builder writes them
  std::uint8_t rest;  // every byte behind them: 0x11 where the buffer's bytes are kept, 0x00 where cleared
};

// Keeps GoogleTest from printing a failing row as raw bytes.
void PrintTo(const BytesCase& c, std::ostream* os) { *os << c.name; }

class CommandBytes : public ::testing::TestWithParam<BytesCase> {};

// The buffer starts full of 0x11, so each byte afterwards shows whether the builder wrote it,
// cleared it or left it alone.
TEST_P(CommandBytes, AreWrittenAsGivenAndTheRestKeptOrCleared) {
  ReportBuffer report;
  report.fill(0x11);
  GetParam().build(report);
  const Bytes want = Hex(GetParam().bytes);
  // Drops byte 0, so got[0] is the report's byte 1, the command letter, and 63 bytes remain.
  Bytes got(report.begin() + 1, report.end());
  // Byte 0 is the link's, set as the report goes out.
  EXPECT_EQ(report[0], GetParam().rest);
  EXPECT_EQ(Bytes(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(want.size())), want);
  // For the erase, 7 bytes are given and the other 56 must still be 0x11. A row may list at most
  // 63 bytes, or this subtraction wraps round.
  EXPECT_EQ(Bytes(got.begin() + static_cast<std::ptrdiff_t>(want.size()), got.end()),
            Bytes(63 - want.size(), GetParam().rest));
}

// In the erase, read and write rows the last byte given is the low byte of the sum of those before
// it, so Read40 ends in 49+05+00+12+00+34+28 = BC. The length byte counts what lies between it and
// the sum: four address bytes and, for a write, the data (04 for none, 08 for four bytes); a read
// has its one count byte there, hence 05. Only the write rows clear the rest of the buffer.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandBytes,
    ::testing::Values(BytesCase{"EraseAt120000", [](ReportBuffer& r) { BuildEraseSector(r, DATA_AREA); },
                                "47 04 00 12 00 00 5D", 0x11},
                      BytesCase{"EraseCarriesTheAddresssLow32Bits",
                                [](ReportBuffer& r) { BuildEraseSector(r, 0xAB00123000ULL); }, "47 04 00 12 30 00 8D",
                                0x11},
                      BytesCase{"Read52At120000", [](ReportBuffer& r) { BuildReadBlock(r, 52, DATA_AREA); },
                                "49 05 00 12 00 00 34 94", 0x11},
                      BytesCase{"Read40", [](ReportBuffer& r) { BuildReadBlock(r, 40, DATA_AREA + 0x34); },
                                "49 05 00 12 00 34 28 BC", 0x11},
                      BytesCase{"WriteOfNoBytesIsTheAddressAndItsSum",
                                [](ReportBuffer& r) {
                                  const std::uint8_t none[1] = {0x77};  // a real address: nothing of it is sent
                                  BuildWriteBlock(r, 0, DATA_AREA, none);
                                },
                                "48 04 00 12 00 00 5E", 0x00},
                      BytesCase{"WriteOf4Bytes",
                                [](ReportBuffer& r) {
                                  // With this address the bytes add up to 0x168, so the row also
                                  // shows that only the low byte, 68, is sent.
                                  const std::uint8_t data[4] = {1, 2, 3, 4};
                                  // Three different address bytes, so a swapped order would show.
                                  BuildWriteBlock(r, 4, 0x3AB123, data);
                                },
                                "48 08 00 3A B1 23 01 02 03 04 68", 0x00},
                      BytesCase{"FinishLoading", BuildFinishLoading, "4A 04 00 00 00 00 6B 04", 0x11},
                      BytesCase{"FinishDirectFlag0LeavesBytes4To6", [](ReportBuffer& r) { BuildFinishDirect(r, 0); },
                                "62 02 00 11 11 11 50 05", 0x11},
                      BytesCase{"FinishDirectFlag1HasTheSameCheck", [](ReportBuffer& r) { BuildFinishDirect(r, 1); },
                                "62 02 01 11 11 11 50 05", 0x11}),
    [](const ::testing::TestParamInfo<BytesCase>& row) { return std::string(row.param.name); });

// A plain TEST beside the table: the rows run as Table/CommandBytes, so the two suites do not
// clash. The query needs its own test because its check is a CRC, worked out here by a reference
// routine instead of being typed in.
TEST(CommandBytes, QueryDirectIsClearedGuardedAndChecked) {
  ReportBuffer report;
  // Neither 0x00 nor a byte of the query, so anything the builder fails to clear stands out.
  report.fill(0xEE);
  BuildQueryDirect(report);
  EXPECT_EQ(Slice(report, 0, 6), Hex("00 64 04 51 5A A5 0D"));
  const std::uint16_t crc = ReferenceCrc16(Slice(report, 1, 6));
  // The CRC covers bytes 1 to 6, the command letter included and byte 0 not, and is stored high
  // byte first.
  EXPECT_EQ(Slice(report, 7, 8), (Bytes{static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)}));
  EXPECT_EQ(Slice(report, 9, 63), Bytes(55, 0));
}

// The length byte is 0x38 = 56, four address bytes and 52 of data. The data fills bytes 7 to 58,
// the sum follows at once, and the last four bytes are cleared.
TEST(CommandBytes, WriteOf52BytesPutsItsSumInByte59) {
  ReportBuffer report;
  report.fill(0xEE);
  const Bytes data = Pattern(52);
  BuildWriteBlock(report, 52, DATA_AREA + 0x34, data.data());
  EXPECT_EQ(Slice(report, 1, 6), Hex("48 38 00 12 00 34"));
  EXPECT_EQ(Slice(report, 7, 58), data);
  EXPECT_EQ(report[59], SumOf(report, 1, 58));
  EXPECT_EQ(Slice(report, 60, 63), Bytes(4, 0));
}

// --- the exchanges ---------------------------------------------------------------

template <typename Base = ::testing::Test>
class CommandFixtureOf : public ScannerFixtureOf<Base> {
 protected:
  // The scanner found and opened as a job opens it.
  void Open(const std::string& options) {
    // The base class depends on the template parameter, so its members are only found through
    // this->.
    this->Start(options);
    ASSERT_TRUE(this->link().FindScanner());
    // The device is made from the link after FindScanner has succeeded; the commands are then
    // given both.
    device_ = std::make_unique<JobDevice>(this->link());
    ASSERT_TRUE(device_->IsOpen());
  }
  void TearDown() override {
    // The device has to go before the base class tears down what it was opened on. Left to the
    // member's destructor, it would outlive the base's TearDown.
    device_.reset();
    ScannerFixtureOf<Base>::TearDown();
  }
  // Valid only after Open: before that device_ is null.
  const JobDevice& device() const { return *device_; }
  // The newest report the scanner received. As the function returns a value it cannot use ASSERT,
  // so with no reports it records a failure and returns a default report.
  Report Last() {
    const std::vector<Report> reports = this->scanner().OutputReports();
    EXPECT_FALSE(reports.empty());
    return reports.empty() ? Report{} : reports.back();
  }

  // Held by pointer because the device can only be made once a scanner has been found, in the
  // middle of a test.
  std::unique_ptr<JobDevice> device_;
};

using FlashCommand = CommandFixtureOf<>;

TEST_F(FlashCommand, AWriteReachesTheFlashAndAReadCopiesInputBytes4To43) {
  Open("loading");
  const Bytes data = Pattern(52);
  // The erase comes first because a write can only clear bits; on an erased sector the pattern is
  // stored exactly.
  ASSERT_EQ(EraseSector(link(), device(), DATA_AREA), FlashCommandResult::Completed);
  ASSERT_EQ(WriteBlock(link(), device(), 52, DATA_AREA, data.data()), FlashCommandResult::Completed);
  EXPECT_EQ(Bytes(scanner().Model().Flash().Bytes() + DATA_AREA, scanner().Model().Flash().Bytes() + DATA_AREA + 52),
            data);
  Bytes destination(52, 0xCC);
  // Asks for 40 of the 52 bytes written, so the last 12 bytes of the destination show whether the
  // copy stops at the count.
  EXPECT_EQ(ReadBlock(link(), device(), 40, DATA_AREA, destination.data()), FlashCommandResult::Completed);
  EXPECT_EQ(Last()[0], 0xBA);
  EXPECT_EQ(Bytes(destination.begin(), destination.begin() + 40), Bytes(data.begin(), data.begin() + 40));
  EXPECT_EQ(Bytes(destination.begin() + 40, destination.end()), Bytes(12, 0xCC));
  // The answer is still in the link's input buffer, its data starting at byte 4: bytes 4 to 43 are
  // the 40 asked for.
  EXPECT_EQ(Slice(link().In(), 4, 43), Bytes(data.begin(), data.begin() + 40));
  // Commands that succeed show nothing; progress and log lines are left to the job that calls
  // them.
  EXPECT_TRUE(window_.events.empty());
}

// On the wire, a command's report keeps what the one before left behind its fields.
TEST_F(FlashCommand, EraseAndReadKeepWhatThePreviousReportLeftBehindTheirFields) {
  // The order of the four commands matters: the write clears and fills the whole buffer, and each
  // later report is compared with the one just before it.
  Open("loading");
  const Bytes data = Pattern(52);
  ASSERT_EQ(EraseSector(link(), device(), DATA_AREA), FlashCommandResult::Completed);
  ASSERT_EQ(WriteBlock(link(), device(), 52, DATA_AREA, data.data()), FlashCommandResult::Completed);
  std::uint8_t back[52];
  ASSERT_EQ(ReadBlock(link(), device(), 52, DATA_AREA, back), FlashCommandResult::Completed);
  ASSERT_EQ(EraseSector(link(), device(), DATA_AREA + 0x1000), FlashCommandResult::Completed);
  const std::vector<Report> r = scanner().OutputReports();
  ASSERT_EQ(r.size(), 4u);
  // A read's fields end with the sum in byte 8, so byte 9 is the first one left over.
  EXPECT_EQ(Slice(r[2], 9, 63), Slice(r[1], 9, 63));  // the read after the write
  // An erase is one byte shorter than a read, so its byte 8 still holds the read's sum, 94.
  EXPECT_EQ(Slice(r[3], 8, 63), Slice(r[2], 8, 63));  // the erase after the read
  // The address 0x121000 raises the sum by 10, from 5D to 6D.
  EXPECT_EQ(Slice(r[3], 0, 7), Hex("BA 47 04 00 12 10 00 6D"));
}

TEST_F(FlashCommand, FinishDirectIsTakenWithItsFlag) {
  Open("direct");
  // Flag 1, which the erase job does not send in direct mode: it ends with 0. The check bytes are
  // the same for both, so only the flag the scanner recorded tells them apart.
  ASSERT_EQ(FinishDirect(link(), device(), 1), FlashCommandResult::Completed);
  EXPECT_EQ(scanner().Model().DirectFinishFlags(), Bytes{1});
}

// --- failed exchanges ----------------------------------------------------------

using Command = FlashCommandResult (*)(ScannerLink&, const JobDevice&);

// One failed exchange: the scanner's fault, the command that meets it, and what the window and the
// clock must show afterwards.
struct FailureCase {
  const char* name;
  const char* options;
  Command command;
  Events events;
  const char* keyword;  // of the failure reported, "" for none
  // Also picks the expected result: above 0 means TimedOut, 0 means ReportFailed. A new row that
  // times out must therefore not leave it at 0.
  std::uint64_t elapsedMs;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

std::string FailureName(const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; }

// Builds on the command fixture, so each row starts with the scanner found and the device open,
// and the fault can only strike the command itself.
class FailedExchange : public CommandFixtureOf<::testing::TestWithParam<FailureCase>> {};

TEST_P(FailedExchange, ReportsItsTextAndKeyword) {
  Open(GetParam().options);
  // The scanner that is gone fails the report at once.
  const FlashCommandResult want = GetParam().elapsedMs > 0 ? FlashCommandResult::TimedOut
                                                           : FlashCommandResult::ReportFailed;
  EXPECT_EQ(GetParam().command(link(), device()), want);
  // A stalled write shows the time-out box and then the command's own text, a missing answer only
  // the command's text, and a report that fails at once nothing.
  EXPECT_EQ(window_.events, GetParam().events);
  EXPECT_EQ(window_.Failed("").failure, std::string(GetParam().keyword));
  // An exact figure: 4000 for a stalled write, 1000 for a missing answer. A second attempt or an
  // extra wait would raise it.
  EXPECT_EQ(scanner().ElapsedMs(), GetParam().elapsedMs);
}

// The wrappers bring commands with different arguments to the one signature the table can hold.
// FinishLoading has that signature already and is used directly.
Command EraseFirstSector = [](ScannerLink& l, const JobDevice& d) { return EraseSector(l, d, DATA_AREA); };
// The buffer lives until WriteBlock has returned, so the wrapper needs no storage of its own.
Command WriteZeros = [](ScannerLink& l, const JobDevice& d) {
  const Bytes data(52, 0x00);  // clears bits only: no erase needed
  return WriteBlock(l, d, 52, DATA_AREA, data.data());
};
// What is read is thrown away; the tests after the table look at what a failed read does to the
// destination.
Command ReadBack = [](ScannerLink& l, const JobDevice& d) {
  std::uint8_t data[52];
  return ReadBlock(l, d, 52, DATA_AREA, data);
};
Command FinishDirect1 = [](ScannerLink& l, const JobDevice& d) { return FinishDirect(l, d, 1); };

// A write that times out shows "烧录超时!" first: the job's keyword is the time-out's.
INSTANTIATE_TEST_SUITE_P(
    Rows, FailedExchange,
    ::testing::Values(
        FailureCase{"EraseWrite",
                    "loading,stall-after=0",
                    EraseFirstSector,
                    {TIMED_OUT_BOX, "log:Erase烧录失败!"},
                    "timeout",
                    4000},
        FailureCase{"EraseRead", "loading,mute-after=0", EraseFirstSector, {"log:SPI擦除失败!"}, "erase-failed", 1000},
        FailureCase{"EraseAtOnce", "loading,unplug-after=0", EraseFirstSector, {}, "", 0},
        FailureCase{
            "WriteWrite", "loading,stall-after=0", WriteZeros, {TIMED_OUT_BOX, "log:WRITE烧录失败!"}, "timeout", 4000},
        FailureCase{"WriteRead", "loading,mute-after=0", WriteZeros, {"log:SPI写入校验失败!"}, "write-failed", 1000},
        FailureCase{"WriteAtOnce", "loading,unplug-after=0", WriteZeros, {}, "", 0},
        FailureCase{
            "ReadWrite", "loading,stall-after=0", ReadBack, {TIMED_OUT_BOX, "log:SPI读取烧录失败!"}, "timeout", 4000},
        FailureCase{"ReadRead", "loading,mute-after=0", ReadBack, {"log:SPI读取校验失败!"}, "read-failed", 1000},
        FailureCase{"ReadAtOnce", "loading,unplug-after=0", ReadBack, {}, "", 0},
        FailureCase{"FinishLoadingWrite",
                    "loading,stall-after=0",
                    FinishLoading,
                    {TIMED_OUT_BOX, "message:烧录失败!"},
                    "timeout",
                    4000},
        FailureCase{
            "FinishLoadingRead", "loading,mute-after=0", FinishLoading, {"message:校验失败!"}, "verify-failed", 1000},
        FailureCase{"FinishLoadingAtOnce", "loading,unplug-after=0", FinishLoading, {}, "", 0},
        FailureCase{"FinishDirectWrite",
                    "direct,stall-after=0",
                    FinishDirect1,
                    {TIMED_OUT_BOX, "message:烧录失败!"},
                    "timeout",
                    4000},
        FailureCase{
            "FinishDirectRead", "direct,mute-after=0", FinishDirect1, {"message:校验失败!"}, "verify-failed", 1000},
        FailureCase{"FinishDirectAtOnce", "direct,unplug-after=0", FinishDirect1, {}, "", 0}),
    FailureName);

// No answer came, so nothing may be copied: the 0xCC put there beforehand must survive in all 52
// bytes.
TEST_F(FlashCommand, FailedReadLeavesTheDestinationAlone) {
  Open("loading,mute-after=0");
  Bytes destination(52, 0xCC);
  EXPECT_EQ(ReadBlock(link(), device(), 52, DATA_AREA, destination.data()), FlashCommandResult::TimedOut);
  EXPECT_EQ(destination, Bytes(52, 0xCC));
}

// Differs from the time-out above: the destination is overwritten although the result is not
// Completed. A caller has to go by the result, since changed bytes do not prove a successful read.
TEST_F(FlashCommand, ReadThatFailsAtOnceCopiesZeros) {
  Open("loading,unplug-after=0");
  Bytes destination(52, 0xCC);
  EXPECT_EQ(ReadBlock(link(), device(), 52, DATA_AREA, destination.data()), FlashCommandResult::ReportFailed);
  EXPECT_EQ(destination, Bytes(52, 0x00));
}

// --- the direct-mode query -------------------------------------------------------

struct QueryCase {
  // Serves as the row's printed name too; with no name function given, GoogleTest numbers these
  // rows.
  const char* options;
  // 0xFF stands for both kinds of time-out, the stalled write and the missing answer; only the
  // first also shows a box.
  std::uint8_t result;
  Events events;
};

void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.options; }

// Uses the plain scanner fixture because the query opens the device itself, so no JobDevice may be
// open beforehand if the handle counts are to end at 0.
class QueryAnswer : public ScannerFixtureOf<::testing::TestWithParam<QueryCase>> {};

TEST_P(QueryAnswer, IsTheStatusByteOr0xFFOnATimeOut) {
  Start(GetParam().options);
  // The query belongs to direct mode, so the row stops here if the scanner was found in another
  // one.
  ASSERT_EQ(link().FindScanner(), ScannerMode::Direct);
  EXPECT_EQ(QueryDirectState(link()), GetParam().result);
  EXPECT_EQ(window_.events, GetParam().events);
  // Checked on the time-out rows as well, so an early return that skips the close would be caught.
  EXPECT_EQ(scanner().OpenHandles(), 0u);  // it opens and closes the device itself
  EXPECT_EQ(scanner().OpenEvents(), 0u);
}

// The row with 254 shows that a high status byte comes back unchanged, right next to the 0xFF kept
// for time-outs.
INSTANTIATE_TEST_SUITE_P(Rows, QueryAnswer,
                         ::testing::Values(QueryCase{"direct,query=0", 0, {}}, QueryCase{"direct,query=1", 1, {}},
                                           QueryCase{"direct,query=2", 2, {}}, QueryCase{"direct,query=254", 254, {}},
                                           QueryCase{"direct,stall-after=0", 0xFF, {TIMED_OUT_BOX}},
                                           QueryCase{"direct,mute-after=0", 0xFF, {}}));

TEST_F(ScannerFixture, AQueryOnAPathThatCannotBeOpenedCountsAsReady) {
  // The scanner would answer 0, so the 1 expected below cannot have come from it.
  Start("direct,query=0");
  ASSERT_EQ(link().FindScanner(), ScannerMode::Direct);
  // Set only after the scanner has been found, so the refusal meets the query's own open.
  scanner().refuseOpen = hid::OpenMode::Waited;
  EXPECT_EQ(QueryDirectState(link()), 1);
  EXPECT_EQ(window_.events, (Events{"log:设备不存在"}));
  EXPECT_EQ(window_.keywords, (std::vector<std::string>{"no-scanner"}));
  // No report went out: the result was settled by the failed open alone.
  EXPECT_TRUE(scanner().OutputReports().empty());
}

}  // namespace
