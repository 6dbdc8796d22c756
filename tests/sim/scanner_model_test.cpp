// The scanner model alone: every check of every command, what a good report
// does, and that a bad one changes nothing.
#include "sim/scanner_model.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <vector>

#include "report_builder.h"

namespace r = test_reports;

namespace {

constexpr std::uint32_t DATA_AREA = 0x120000;

// count must not exceed the report's size. Cutting the report lets a test name just the bytes that
// carry meaning.
std::vector<std::uint8_t> Bytes(const Report& report, std::size_t count) {
  return {report.begin(), report.begin() + static_cast<std::ptrdiff_t>(count)};
}

// The builders must give these known reports byte for byte, or the table
// below would test the model against a wrong idea of a good report.
TEST(ReportBuilder, GivesKnownReportsByteForByte) {
  // The last byte is the sum without the report ID: 0x47 + 0x04 + 0x12 = 0x5D.
  EXPECT_EQ(Bytes(r::Erase(DATA_AREA), 8), (std::vector<std::uint8_t>{0xBA, 0x47, 0x04, 0x00, 0x12, 0x00, 0x00, 0x5D}));
  EXPECT_EQ(Bytes(r::Read(DATA_AREA, 52), 9),
            (std::vector<std::uint8_t>{0xBA, 0x49, 0x05, 0x00, 0x12, 0x00, 0x00, 0x34, 0x94}));
  EXPECT_EQ(Bytes(r::FinishLoading(), 9),
            (std::vector<std::uint8_t>{0xBA, 0x4A, 0x04, 0x00, 0x00, 0x00, 0x00, 0x6B, 0x04}));
  // Both flags must give the same CRC, because it does not cover the flag byte.
  for (std::uint8_t flag : {std::uint8_t{0}, std::uint8_t{1}}) {
    const Report finish = r::FinishDirect(flag);
    EXPECT_EQ(finish[7], 0x50);
    EXPECT_EQ(finish[8], 0x05);
  }
  // The temporary vector lives until the end of this statement, which is long enough because Write
  // copies the bytes.
  const Report write52 = r::Write(DATA_AREA, std::vector<std::uint8_t>(52, 0x11).data(), 52);
  EXPECT_EQ(write52[2], 0x38);
  // The data fills bytes 7 to 58, so the sum lands at 59 and covers everything from the command up
  // to it.
  EXPECT_EQ(write52[59], ReportSum(write52.data(), 1, 58));
}

// One row of the table below: a report, the mode of the model that receives it and the outcome.
// make runs inside the test, once for each case.
struct ReportCase {
  const char* name;
  Identity identity;
  std::function<Report()> make;
  const char* problem;  // part of the protocol error; nullptr when the report is good
  // GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes
  // of the struct.
  friend void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }
};

// Works on a copy and leaves the check value as it was. Changing the length byte this way also
// makes the sum or CRC wrong, so the rows that expect "length byte" need the model to report the
// length and not the check value.
Report With(Report report, std::size_t index, std::uint8_t value) {
  report[index] = value;
  return report;
}

// Adding a non-zero delta modulo 256 is certain to change the byte, whatever its correct value is.
// A fixed replacement could happen to equal it.
Report WithAdded(Report report, std::size_t index, std::uint8_t delta) {
  report[index] = static_cast<std::uint8_t>(report[index] + delta);
  return report;
}

// The values are all different and none is zero, so shifted data shows up in a comparison and a
// cleared byte behind the data cannot be mistaken for data.
const std::uint8_t kData52[52] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
                                  19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36,
                                  37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52};

// A write report that claims 53 data bytes, with a correct sum, so that only
// the length byte is wrong.
Report Write53() {
  Report report = r::Write(DATA_AREA, kData52, 52);
  // 57 = 53 + 4 address bytes. Byte 59, which held the sum for 52 bytes, becomes the 53rd data
  // byte, and the new sum moves to byte 60 and covers bytes 1 to 59.
  report[2] = 57;
  report[59] = 0x55;
  report[60] = ReportSum(report.data(), 1, 59);
  return report;
}

Report Read53() {
  Report report = r::Read(DATA_AREA, 0);
  // The count in byte 7 is covered by the sum, which is therefore computed again; otherwise the
  // report would break two rules at once and not show that the limit of 52 is checked.
  report[7] = 53;
  report[8] = ReportSum(report.data(), 1, 7);
  return report;
}

// The guard fills bytes 3 to 6, all under the CRC. Recomputing the CRC leaves the guard as the one
// thing wrong.
Report QueryWithGuard(std::uint8_t lastGuardByte) {
  Report report = r::Query();
  report[6] = lastGuardByte;
  r::PutCrc(report, 6);
  return report;
}

Report FinishLoadingWithAddress() {
  Report report = r::FinishLoading();
  // The last of the four address bytes, which this command wants to be zero. The CRC is made to
  // match again for the same reason as in the guard case.
  report[6] = 0x01;
  r::PutCrc(report, 6);
  return report;
}

const Identity N = Identity::Normal, L = Identity::Loading, D = Identity::Direct;

// Each bad row breaks one rule, and problem names a part of the message that rule must give. The
// limits are tested from both sides: the flash ends at 0x400000, so 52 bytes at 0x3FFFCC just fit
// (0x3FFFCC + 52 = 0x400000), while the same write at 0x3FFFCD goes one byte too far. Likewise
// 0x3FF000 is the last sector that can be erased and 0x400000 the first address outside.
const ReportCase kCases[] = {
    // Good reports.
    {"erase in loading mode", L, [] { return r::Erase(DATA_AREA); }, nullptr},
    {"erase in direct mode", D, [] { return r::Erase(0); }, nullptr},
    {"erase of the last sector", L, [] { return r::Erase(0x3FF000); }, nullptr},
    {"write of 0 bytes", L, [] { return r::Write(DATA_AREA, nullptr, 0); }, nullptr},
    {"write of 52 bytes", D, [] { return r::Write(DATA_AREA, kData52, 52); }, nullptr},
    {"write up to the flash's end", L, [] { return r::Write(0x3FFFCC, kData52, 52); }, nullptr},
    {"read of 52 bytes", L, [] { return r::Read(DATA_AREA, 52); }, nullptr},
    {"read of 0 bytes", D, [] { return r::Read(DATA_AREA, 0); }, nullptr},
    {"finish in loading mode", L, [] { return r::FinishLoading(); }, nullptr},
    {"finish in direct mode, flag 0", D, [] { return r::FinishDirect(0); }, nullptr},
    {"finish in direct mode, flag 1", D, [] { return r::FinishDirect(1); }, nullptr},
    {"status query", D, [] { return r::Query(); }, nullptr},
    {"text command", N, [] { return r::Text("%%EnterSet"); }, nullptr},
    {"text command of 61 bytes", N, [] { return r::Text(std::string(61, 'x')); }, nullptr},
    {"clock text in direct mode", D, [] { return r::Text("%%SpecCode8820240305140709"); }, nullptr},
    {"binary time", N, [] { return r::BinaryTime(2024, 3, 5, 14, 7, 9, 2); }, nullptr},
    {"binary time, last second of a leap year", N, [] { return r::BinaryTime(2024, 12, 31, 23, 59, 59, 2); }, nullptr},

    // Framing.
    {"wrong report ID", L, [] { return With(r::Erase(DATA_AREA), 0, 0x00); }, "report ID"},
    {"unknown command", L, [] { return r::Blank(0x00); }, "not accepted"},

    // Erase.
    {"erase, wrong sum", L, [] { return WithAdded(r::Erase(DATA_AREA), 7, 1); }, "sum"},
    {"erase, wrong length byte", L, [] { return With(r::Erase(DATA_AREA), 2, 0x05); }, "length byte"},
    {"erase, unaligned", L, [] { return r::Erase(DATA_AREA + 1); }, "not aligned"},
    {"erase, half a sector in", D, [] { return r::Erase(DATA_AREA + 2048); }, "not aligned"},
    {"erase, past the flash", L, [] { return r::Erase(0x400000); }, "outside"},

    // Write.
    {"write, wrong sum", L, [] { return WithAdded(r::Write(DATA_AREA, kData52, 10), 17, 1); }, "sum"},
    {"write, sum over one byte too few", L,
     [] {
       // Ten data bytes fill bytes 7 to 16, so the right sum covers 1 to 16. Stopping at 15 leaves
       // out the last data byte, which is 10 and not 0, so the sum really differs.
       Report report = r::Write(DATA_AREA, kData52, 10);
       report[17] = ReportSum(report.data(), 1, 15);
       return report;
     },
     "sum"},
    {"write, length byte below 4", L, [] { return With(r::Write(DATA_AREA, nullptr, 0), 2, 3); }, "length byte"},
    {"write of 53 bytes", L, Write53, "length byte"},
    {"write past the flash", L, [] { return r::Write(0x3FFFCD, kData52, 52); }, "outside"},
    {"write, not cleared behind the sum", L, [] { return With(r::Write(DATA_AREA, kData52, 10), 40, 0x33); },
     "not cleared"},

    // Read.
    {"read, wrong sum", L, [] { return WithAdded(r::Read(DATA_AREA, 52), 8, 1); }, "sum"},
    {"read, wrong length byte", L, [] { return With(r::Read(DATA_AREA, 52), 2, 0x04); }, "length byte"},
    {"read of 53 bytes", L, Read53, "more than 52"},
    {"read past the flash", D, [] { return r::Read(0x3FFFF0, 52); }, "outside"},

    // Finish, loading mode.
    {"finish, wrong CRC", L, [] { return WithAdded(r::FinishLoading(), 8, 1); }, "CRC"},
    {"finish, CRC bytes swapped", L,
     [] {
       // The right order is 0x6B, 0x04 with the high byte first. The two bytes differ, so swapping
       // them gives a wrong CRC.
       Report report = r::FinishLoading();
       std::swap(report[7], report[8]);
       return report;
     },
     "CRC"},
    {"finish, wrong length byte", L, [] { return With(r::FinishLoading(), 2, 0x05); }, "length byte"},
    {"finish, address not zero", L, FinishLoadingWithAddress, "not zero"},

    // Finish, direct mode.
    {"direct finish, wrong CRC", D, [] { return WithAdded(r::FinishDirect(1), 7, 1); }, "CRC"},
    {"direct finish, flag 2", D, [] { return r::FinishDirect(2); }, "flag"},
    {"direct finish, wrong length byte", D, [] { return With(r::FinishDirect(1), 2, 0x03); }, "length byte"},

    // Status query.
    {"query, wrong guard", D, [] { return QueryWithGuard(0x0E); }, "guard"},
    {"query, wrong CRC", D, [] { return WithAdded(r::Query(), 8, 1); }, "CRC"},
    {"query, wrong length byte", D, [] { return With(r::Query(), 2, 0x06); }, "length byte"},
    {"query, not cleared", D, [] { return With(r::Query(), 20, 0x01); }, "not cleared"},

    // Text commands and the clock.
    {"text of length 0", N, [] { return r::Text(""); }, "length byte"},
    {"text cut from 62 bytes", N, [] { return r::Text(std::string(62, 'x')); }, "length byte"},
    {"direct mode, not a clock text", D, [] { return r::Text("%%EnterSet"); }, "length byte"},
    {"direct mode, wrong prefix", D, [] { return r::Text("%%SpecCode8920240305140709"); }, "begin"},
    {"direct mode, not a digit", D, [] { return r::Text("%%SpecCode88202403051407x9"); }, "digit"},
    {"direct mode, month 13", D, [] { return r::Text("%%SpecCode8820241305140709"); }, "month"},
    {"direct mode, hour 24", D, [] { return r::Text("%%SpecCode8820240305240709"); }, "hour"},
    {"binary time, month 0", N, [] { return r::BinaryTime(2024, 0, 5, 14, 7, 9, 2); }, "month"},
    {"binary time, month 13", N, [] { return r::BinaryTime(2024, 13, 5, 14, 7, 9, 2); }, "month"},
    {"binary time, day 0", N, [] { return r::BinaryTime(2024, 3, 0, 14, 7, 9, 2); }, "day 0"},
    {"binary time, day 32", N, [] { return r::BinaryTime(2024, 3, 32, 14, 7, 9, 2); }, "day 32"},
    {"binary time, 30 February", N, [] { return r::BinaryTime(2024, 2, 30, 14, 7, 9, 5); }, "no date"},
    {"binary time, hour 24", N, [] { return r::BinaryTime(2024, 3, 5, 24, 7, 9, 2); }, "hour"},
    {"binary time, minute 60", N, [] { return r::BinaryTime(2024, 3, 5, 14, 60, 9, 2); }, "minute"},
    {"binary time, second 60", N, [] { return r::BinaryTime(2024, 3, 5, 14, 7, 60, 2); }, "second"},
    {"binary time, weekday 7", N, [] { return r::BinaryTime(2024, 3, 5, 14, 7, 9, 7); }, "below 7"},
    {"binary time, wrong weekday", N, [] { return r::BinaryTime(2024, 3, 5, 14, 7, 9, 3); }, "does not match"},
    {"binary time, wrong length byte", N, [] { return With(r::BinaryTime(2024, 3, 5, 14, 7, 9, 2), 2, 0x02); },
     "length byte"},

    // Commands in the wrong identity.
    {"erase in normal mode", N, [] { return r::Erase(DATA_AREA); }, "not accepted in normal"},
    {"write in normal mode", N, [] { return r::Write(DATA_AREA, kData52, 4); }, "not accepted"},
    {"read in normal mode", N, [] { return r::Read(DATA_AREA, 4); }, "not accepted"},
    {"loading finish in normal mode", N, [] { return r::FinishLoading(); }, "not accepted"},
    {"loading finish in direct mode", D, [] { return r::FinishLoading(); }, "not accepted in direct"},
    {"query in loading mode", L, [] { return r::Query(); }, "not accepted in loading"},
    {"query in normal mode", N, [] { return r::Query(); }, "not accepted"},
    {"text in loading mode", L, [] { return r::Text("%%EnterSet"); }, "not accepted"},
    {"b report in loading mode", L, [] { return r::FinishDirect(1); }, "not accepted"},
};

// Needs no set-up of its own: each case builds a fresh model, so no error or flash content carries
// over from one row to the next.
class ReportChecks : public testing::TestWithParam<ReportCase> {};

TEST_P(ReportChecks, AnswersGoodReportsAndRecordsBadOnes) {
  const ReportCase& c = GetParam();
  ScannerModel model(c.identity);
  const Report report = c.make();
  const std::optional<Report> answer = model.HandleOutputReport(report.data(), report.size());
  // Must stop the test on failure, because the lines below read through the optional.
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ((*answer)[0], 0xBA);
  // The answer repeats the command even when the report is refused, including for a command the
  // model does not know.
  EXPECT_EQ((*answer)[1], report[1]);
  if (c.problem == nullptr) {
    EXPECT_TRUE(model.ProtocolErrors().empty()) << model.ProtocolErrors().front();
    // Compared with ANSWER_REJECTED and not with ANSWER_OK, because a status query answers with
    // the status the model was built with.
    EXPECT_NE((*answer)[2], ANSWER_REJECTED);
  } else {
    // Exactly one error: the model must stop at the first rule that fails, even when the same
    // change breaks a second one. The ASSERT also protects the front() call below.
    ASSERT_EQ(model.ProtocolErrors().size(), 1u);
    EXPECT_NE(model.ProtocolErrors().front().find(c.problem), std::string::npos) << model.ProtocolErrors().front();
    EXPECT_EQ((*answer)[2], ANSWER_REJECTED);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, ReportChecks, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ReportCase>& p) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so "erase, wrong sum" becomes erase__wrong_sum. Names in the
                           // table must stay different after this replacement, since duplicates
                           // are refused. The cast is needed because isalnum is undefined for
                           // negative char values.
                           std::string name;
                           for (const char* c = p.param.name; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

TEST(ScannerModel, RejectsAReportOfAnotherLength) {
  ScannerModel model(Identity::Loading);
  const Report report = r::Erase(DATA_AREA);
  // The bytes themselves form a good erase report; the stated length alone is wrong. It is shorter
  // than the buffer, so the model cannot read past it.
  const auto answer = model.HandleOutputReport(report.data(), 63);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ((*answer)[2], ANSWER_REJECTED);
  ASSERT_EQ(model.ProtocolErrors().size(), 1u);
  EXPECT_NE(model.ProtocolErrors()[0].find("length 63"), std::string::npos);
}

TEST(ScannerModel, AnswersNothingOffTheBus) {
  ScannerModel model(Identity::Absent);
  const Report report = r::Text("%%EnterSet");
  // An absent scanner has no one to answer, so the optional is empty, unlike the refusal a present
  // scanner sends. The attempt is still recorded as an error.
  EXPECT_FALSE(model.HandleOutputReport(report.data(), report.size()).has_value());
  EXPECT_EQ(model.ProtocolErrors().size(), 1u);
}

// Sends a report that must be good and returns its answer.
Report Send(ScannerModel& model, const Report& report) {
  // Errors stay in the model once recorded, so Send fails for every report after a bad one. Tests
  // that send bad reports on purpose call HandleOutputReport directly.
  const auto answer = model.HandleOutputReport(report.data(), report.size());
  // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value. On
  // failure the test goes on with an all-zero report.
  EXPECT_TRUE(answer.has_value());
  EXPECT_TRUE(model.ProtocolErrors().empty()) << (model.ProtocolErrors().empty() ? "" : model.ProtocolErrors().back());
  return answer.value_or(Report{});
}

TEST(ScannerModel, ReadBackGivesWhatWasWritten) {
  ScannerModel model(Identity::Loading);
  Send(model, r::Erase(DATA_AREA));
  // Written 52 bytes into the sector, so a model that ignored the low address bytes would not pass
  // unnoticed when the flash is checked elsewhere by absolute address.
  Send(model, r::Write(DATA_AREA + 52, kData52, 52));
  const Report answer = Send(model, r::Read(DATA_AREA + 52, 52));
  EXPECT_EQ(answer[2], ANSWER_OK);
  // Data in a read answer starts at byte 4, so 52 bytes take up bytes 4 to 55.
  EXPECT_EQ(std::vector<std::uint8_t>(answer.begin() + 4, answer.begin() + 56),
            std::vector<std::uint8_t>(kData52, kData52 + 52));
  EXPECT_EQ(answer[56], 0);  // nothing behind the data
  // A short read gives only its bytes.
  const Report shortAnswer = Send(model, r::Read(DATA_AREA + 52, 3));
  EXPECT_EQ(shortAnswer[4], 1);
  EXPECT_EQ(shortAnswer[6], 3);
  // The flash holds 4 at this place, so a zero shows that the model stopped after the three bytes
  // asked for.
  EXPECT_EQ(shortAnswer[7], 0);
}

// Flash behaves like this: an erase sets every bit of a sector, and a write can only clear bits.
// The stored byte is the old value AND the new one, which is why a database must be erased before
// it is written again.
TEST(ScannerModel, WriteWithoutEraseCannotSetBits) {
  ScannerModel model(Identity::Loading);
  const std::uint8_t first[2] = {0x0F, 0xAA};
  const std::uint8_t second[2] = {0xF0, 0xFF};
  Send(model, r::Erase(DATA_AREA));
  Send(model, r::Write(DATA_AREA, first, 2));
  Send(model, r::Write(DATA_AREA, second, 2));  // no erase in between
  const Report answer = Send(model, r::Read(DATA_AREA, 2));
  EXPECT_EQ(answer[4], 0x00);  // 0x0F AND 0xF0
  EXPECT_EQ(answer[5], 0xAA);  // 0xFF sets nothing back

  Send(model, r::Erase(DATA_AREA));
  Send(model, r::Write(DATA_AREA, second, 2));
  // After a new erase the same data is stored unchanged, so the zero above came from the earlier
  // write and not from the data.
  EXPECT_EQ(Send(model, r::Read(DATA_AREA, 2))[4], 0xF0);
}

TEST(ScannerModel, EraseSetsOneWholeSectorOnly) {
  ScannerModel model(Identity::Direct);
  const std::uint8_t zeros[52] = {};
  // The sector and both its neighbours get zeros in their first and last 52 bytes. Erasing the
  // middle one must then turn both its ends back to 0xFF and leave the bytes just outside at zero.
  for (std::uint32_t sector : {DATA_AREA - 4096, DATA_AREA, DATA_AREA + 4096}) {
    Send(model, r::Erase(sector));
    Send(model, r::Write(sector, zeros, 52));
    Send(model, r::Write(sector + 4096 - 52, zeros, 52));
  }
  Send(model, r::Erase(DATA_AREA));
  const std::uint8_t* flash = model.Flash().Bytes();
  // ASSERT ends the test at the first wrong byte; EXPECT could print thousands of failures for one
  // mistake.
  for (std::uint32_t a = DATA_AREA; a < DATA_AREA + 4096; ++a) ASSERT_EQ(flash[a], 0xFF) << a;
  EXPECT_EQ(flash[DATA_AREA - 1], 0x00);
  EXPECT_EQ(flash[DATA_AREA + 4096], 0x00);
}

TEST(ScannerModel, BadReportChangesNothing) {
  ScannerModel model(Identity::Loading);
  const std::uint8_t zeros[4] = {};
  Send(model, r::Erase(DATA_AREA));
  Send(model, r::Write(DATA_AREA, zeros, 4));
  // Byte 7 is the sum of an erase report. For the write below, four data bytes move the sum to
  // byte 7 + 4 = 11.
  const Report badErase = WithAdded(r::Erase(DATA_AREA), 7, 1);
  model.HandleOutputReport(badErase.data(), badErase.size());
  const Report badWrite = WithAdded(r::Write(DATA_AREA + 4, zeros, 4), 11, 1);
  model.HandleOutputReport(badWrite.data(), badWrite.size());
  EXPECT_EQ(model.ProtocolErrors().size(), 2u);
  // Each place would show a command carried out by mistake: the erase would have turned this zero
  // into 0xFF, and the write would have turned the 0xFF below into zero.
  EXPECT_EQ(model.Flash().Bytes()[DATA_AREA], 0x00);
  EXPECT_EQ(model.Flash().Bytes()[DATA_AREA + 4], 0xFF);
}

TEST(ScannerModel, QueryAnswersTheConfiguredStatus) {
  // 7 is included to show that the status is passed through as it is and not reduced to 0 or 1.
  for (std::uint8_t status : {std::uint8_t{1}, std::uint8_t{0}, std::uint8_t{7}}) {
    ScannerModel model(Identity::Direct, status);
    EXPECT_EQ(Send(model, r::Query())[2], status);
  }
}

TEST(ScannerModel, RecordsTheEndReports) {
  ScannerModel loading(Identity::Loading);
  Send(loading, r::FinishLoading());
  EXPECT_EQ(loading.LoadingFinishes(), 1u);
  ScannerModel direct(Identity::Direct);
  Send(direct, r::FinishDirect(1));
  Send(direct, r::FinishDirect(0));
  // The flags are kept in the order they came, so 1 must stand before 0.
  EXPECT_EQ(direct.DirectFinishFlags(), (std::vector<std::uint8_t>{1, 0}));
}

TEST(ScannerModel, KeepsTheClockOfEitherTimeReport) {
  ScannerModel normal(Identity::Normal);
  // Before any time report the model has no clock at all, which differs from a clock set to zero.
  EXPECT_FALSE(normal.GivenClock().has_value());
  Send(normal, r::BinaryTime(2024, 3, 5, 14, 7, 9, 2));
  EXPECT_EQ(normal.GivenClock(), (ScannerClock{2024, 3, 5, 14, 7, 9, 2}));

  ScannerModel direct(Identity::Direct);
  Send(direct, r::Text("%%SpecCode8820240305140709"));
  // The text carries no weekday, so the model has to work out the 2 from the date. The binary
  // report above sends it, and a weekday that does not fit the date is refused.
  EXPECT_EQ(direct.GivenClock(), (ScannerClock{2024, 3, 5, 14, 7, 9, 2}));  // a Tuesday
}

TEST(ScannerModel, YearByteCountsFrom2000) {
  // Covers both ends of the byte: 2000 is sent as 0 and 2255 as 255. The weekday is computed for
  // each year because a wrong one would make the report fail.
  for (unsigned year : {2000u, 2024u, 2255u}) {
    ScannerModel model(Identity::Normal);
    Send(model, r::BinaryTime(year, 1, 1, 0, 0, 0, WeekdayOf(year, 1, 1)));
    ASSERT_TRUE(model.GivenClock().has_value());
    EXPECT_EQ(model.GivenClock()->year, year);
  }
}

// The texts are sent in the order given, and expected is the state after the last of them.
struct SwitchCase {
  const char* name;
  std::vector<const char*> texts;
  SwitchState expected;
  friend void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }
};

class SwitchTexts : public testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchTexts, OnlyEnterSetThenSpecCodeFcSwitches) {
  ScannerModel model(Identity::Normal);
  // Every text is answered with ANSWER_OK, whether or not it moves the switch forward, so the
  // answer does not tell the host that the scanner is about to leave.
  for (const char* text : GetParam().texts) EXPECT_EQ(Send(model, r::Text(text))[2], ANSWER_OK);
  EXPECT_EQ(model.Switch(), GetParam().expected);
  // Even in the Leaving state the model keeps its identity. It changes when LeaveBus and
  // ReturnFromSwitch are called.
  EXPECT_EQ(model.CurrentIdentity(), Identity::Normal);  // the bus is the front end's
}

// The two texts must follow each other directly. A different text in between drops the state back
// to Idle, so the later "%%SpecCodeFC" has no effect. In the wrong order the first text is ignored
// and "%%EnterSet" still starts a new attempt. "%%EnterSe" shows that the whole text is compared.
// The names hold only letters and underscores, so they can serve as test names unchanged.
INSTANTIATE_TEST_SUITE_P(
    NormalMode, SwitchTexts,
    testing::Values(SwitchCase{"both", {"%%EnterSet", "%%SpecCodeFC"}, SwitchState::Leaving},
                    SwitchCase{"enter_set_only", {"%%EnterSet"}, SwitchState::EnterSetSeen},
                    SwitchCase{"spec_code_alone", {"%%SpecCodeFC"}, SwitchState::Idle},
                    SwitchCase{"wrong_order", {"%%SpecCodeFC", "%%EnterSet"}, SwitchState::EnterSetSeen},
                    SwitchCase{"text_between", {"%%EnterSet", "%%Other", "%%SpecCodeFC"}, SwitchState::Idle},
                    SwitchCase{"other_text", {"hello"}, SwitchState::Idle},
                    SwitchCase{"prefix_only", {"%%EnterSe", "%%SpecCodeFC"}, SwitchState::Idle}),
    [](const testing::TestParamInfo<SwitchCase>& p) { return std::string(p.param.name); });

TEST(ScannerModel, LeavesAndReturnsInLoadingMode) {
  ScannerModel model(Identity::Normal);
  Send(model, r::Text("%%EnterSet"));
  Send(model, r::Text("%%SpecCodeFC"));
  // The test plays the front end here: the two texts bring the model only as far as Leaving, and
  // these calls take it off the bus and back on.
  model.LeaveBus();
  EXPECT_EQ(model.CurrentIdentity(), Identity::Absent);
  EXPECT_EQ(model.Switch(), SwitchState::OffBus);
  model.ReturnFromSwitch();
  // The scanner comes back in loading mode and not in the mode it left, which is what makes the
  // product identifier change.
  EXPECT_EQ(model.CurrentIdentity(), Identity::Loading);
  EXPECT_EQ(ProductIdOf(model.CurrentIdentity()), 0x0110);
  // The switch state starts over, so the earlier texts no longer count.
  EXPECT_EQ(model.Switch(), SwitchState::Idle);
}

TEST(ScannerModel, ProductIdentifiers) {
  EXPECT_EQ(ProductIdOf(Identity::Normal), 0x020C);
  EXPECT_EQ(ProductIdOf(Identity::Loading), 0x0110);
  EXPECT_EQ(ProductIdOf(Identity::Direct), 0x0115);
  // A scanner off the bus has no product identifier, and 0 stands for that.
  EXPECT_EQ(ProductIdOf(Identity::Absent), 0);
}

}  // namespace
