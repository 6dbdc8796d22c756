/*
 * Plays the scanner's side of the report protocol. HandleOutputReport checks a report's form and
 * whether the current identity accepts its command, then hands it to one method per command, which
 * checks the contents before it changes flash, clock or counters. Checks and command methods
 * return a text, empty when all is well; any other text is recorded as a protocol error and
 * answered with a rejection. The switch between identities is only prepared here by text commands:
 * LeaveBus and ReturnFromSwitch, called from outside, carry it out.
 */
#include "sim/scanner_model.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "format/barcode_field.h"
#include "format/crc16.h"
#include "format/flash_database.h"

namespace {

// Only the low byte is shown, so a caller may pass a wider value: 0x1234 gives 0x34. CheckCrc
// relies on this.
std::string Hex2(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value & 0xFF);
  return text;
}

std::string Hex8(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

std::string CommandName(std::uint8_t command) {
  std::string name = Hex2(command);
  // Printable ASCII is shown as a character too: 0x41 becomes 0x41 'A'.
  if (command >= 0x20 && command < 0x7F) name += std::string(" '") + static_cast<char>(command) + "'";
  return name;
}

// Bytes not set here stay zero; ReadBlock adds its data from byte 3 on.
Report Answer(std::uint8_t command, std::uint8_t status) {
  Report answer{};
  answer[0] = OUT_REPORT_ID;
  answer[1] = command;
  answer[2] = status;
  return answer;
}

std::uint32_t Address(const std::uint8_t* report) { return ReadBe32(report + 3); }

std::string CheckLengthByte(const std::uint8_t* report, std::uint8_t expected) {
  if (report[2] == expected) return {};
  return "length byte " + Hex2(report[2]) + ", expected " + Hex2(expected);
}

// `last` is the last byte summed, and the sum stands right behind it: with last = 6, in byte 7.
std::string CheckSum(const std::uint8_t* report, std::size_t last) {
  const std::uint8_t expected = ReportSum(report, 1, last);
  if (report[last + 1] == expected) return {};
  return "sum " + Hex2(report[last + 1]) + " in byte " + std::to_string(last + 1) + ", expected " + Hex2(expected) +
         " over bytes 1-" + std::to_string(last);
}

// CRC-16 over bytes 1..last, high byte first in bytes 7 and 8.
std::string CheckCrc(const std::uint8_t* report, std::size_t last) {
  // Counting starts at byte 1, so `last` is also the number of bytes covered. The CRC's own place
  // is fixed at bytes 7 and 8, however few bytes it covers.
  const std::uint16_t expected = CalcCrc16(report + 1, last);
  const unsigned got = (report[7] << 8) | report[8];
  if (got == expected) return {};
  return "CRC " + Hex2(got >> 8) + " " + Hex2(got) + " in bytes 7-8, expected " + Hex2(expected >> 8u) + " " +
         Hex2(expected) + " over bytes 1-" + std::to_string(last);
}

// Reports that the host clears before filling them carry zeros behind their check.
std::string CheckClearedFrom(const std::uint8_t* report, std::size_t first) {
  for (std::size_t i = first; i < REPORT_LENGTH; ++i)
    if (report[i] != 0)
      return "byte " + std::to_string(i) + " behind the check is " + Hex2(report[i]) +
             ": the report was not cleared first";
  return {};
}

std::string CheckRange(std::uint32_t address, std::size_t count) {
  // The test subtracts instead of adding, so a high address cannot wrap round: at 0x3FFFFF one
  // byte still fits, two do not.
  if (NorFlash::Contains(address, count)) return {};
  return std::to_string(count) + " bytes at " + Hex8(address) + " lie outside the 4 MB flash";
}

// The first failed check of a list, or empty.
template <typename... Checks>
std::string FirstProblem(Checks&&... checks) {
  // The checks are callables run from left to right, and none runs after the first failure. Their
  // order therefore decides which problem is reported.
  std::string problem;
  ((problem.empty() ? void(problem = checks()) : void()), ...);
  return problem;
}

std::string CheckClock(const ScannerClock& c) {
  if (c.month < 1 || c.month > 12) return "month " + std::to_string(c.month) + " is not 1-12";
  if (c.day < 1 || c.day > 31) return "day " + std::to_string(c.day) + " is not 1-31";
  // Catches days that pass the simple ranges above, such as 30 February. The weekday is left to
  // the callers.
  if (!IsValidDate(c.year, c.month, c.day))
    return "there is no date " + std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day);
  if (c.hour >= 24) return "hour " + std::to_string(c.hour) + " is not below 24";
  if (c.minute >= 60) return "minute " + std::to_string(c.minute) + " is not below 60";
  if (c.second >= 60) return "second " + std::to_string(c.second) + " is not below 60";
  return {};
}

bool TextIs(const std::uint8_t* report, std::string_view text) {
  // The lengths must be equal, so a longer text that merely begins with `text` does not match.
  return report[2] == text.size() && std::memcmp(report + 3, text.data(), text.size()) == 0;
}

}  // namespace

std::uint16_t ProductIdOf(Identity identity) {
  switch (identity) {
    case Identity::Normal: return PID_NORMAL_MODE;
    case Identity::Loading: return PID_LOADING_MODE;
    case Identity::Direct: return PID_DIRECT_MODE;
    case Identity::Absent: break;
  }
  return 0;
}

const char* IdentityName(Identity identity) {
  switch (identity) {
    case Identity::Normal: return "normal";
    case Identity::Loading: return "loading";
    case Identity::Direct: return "direct";
    case Identity::Absent: break;
  }
  return "absent";
}

ScannerModel::ScannerModel(Identity identity, std::uint8_t queryStatus)
    : identity_(identity), queryStatus_(queryStatus) {}

void ScannerModel::SetIdentity(Identity identity) {
  identity_ = identity;
  // A switch begun under the old identity is forgotten, so it cannot go on under the new one.
  switch_ = SwitchState::Idle;
}

// From here each report is refused without an answer, until SetIdentity or ReturnFromSwitch gives
// the scanner an identity again.
void ScannerModel::LeaveBus() {
  identity_ = Identity::Absent;
  switch_ = SwitchState::OffBus;
}

void ScannerModel::ReturnFromSwitch() {
  // The scanner comes back in loading mode, whatever it was before it left.
  identity_ = Identity::Loading;
  switch_ = SwitchState::Idle;
}

void ScannerModel::AddProtocolError(std::string text) { errors_.push_back(std::move(text)); }

bool ScannerModel::Accepts(std::uint8_t command) const {
  switch (identity_) {
    case Identity::Loading:
      return command == CMD_ERASE_SECTOR || command == CMD_WRITE_BLOCK || command == CMD_READ_BLOCK ||
             command == CMD_FINISH_LOADING;
    case Identity::Direct:
      return command == CMD_ERASE_SECTOR || command == CMD_WRITE_BLOCK || command == CMD_READ_BLOCK ||
             command == CMD_FINISH_DIRECT || command == CMD_QUERY_DIRECT || command == CMD_TEXT;
    // In normal mode CMD_FINISH_DIRECT carries a binary time instead of the end of a direct
    // session; HandleOutputReport makes the same distinction.
    case Identity::Normal: return command == CMD_TEXT || command == CMD_FINISH_DIRECT;
    case Identity::Absent: break;
  }
  return false;
}

std::optional<Report> ScannerModel::HandleOutputReport(const std::uint8_t* report, std::size_t length) {
  // Refused reports count as well, so the number in an error text is the report's place among all
  // those sent.
  ++reports_;
  const std::string where = "report " + std::to_string(reports_);
  if (identity_ == Identity::Absent) {
    AddProtocolError(where + ": sent while the scanner is off the bus");
    // A scanner off the bus cannot answer, so this gives no report at all, unlike the rejection
    // below.
    return std::nullopt;
  }
  // A report too short to hold a command is named as command 0 in its error.
  const std::uint8_t command = length > 1 ? report[1] : 0;
  Report answer = Answer(command, ANSWER_OK);
  std::string problem;
  // The length comes first because the command methods read their fixed positions without testing
  // it again.
  if (length != REPORT_LENGTH) {
    problem = "length " + std::to_string(length) + ", not " + std::to_string(REPORT_LENGTH);
  } else if (report[0] != OUT_REPORT_ID) {
    problem = "report ID " + Hex2(report[0]) + ", not " + Hex2(OUT_REPORT_ID);
  } else if (!Accepts(command)) {
    problem = std::string("command not accepted in ") + IdentityName(identity_) + " mode";
  } else {
    switch (command) {
      case CMD_ERASE_SECTOR: problem = EraseSector(report); break;
      case CMD_WRITE_BLOCK: problem = WriteBlock(report); break;
      case CMD_READ_BLOCK: problem = ReadBlock(report, answer); break;
      case CMD_FINISH_LOADING: problem = FinishLoading(report); break;
      case CMD_QUERY_DIRECT: problem = QueryDirect(report, answer); break;
      case CMD_FINISH_DIRECT:
        problem = identity_ == Identity::Direct ? FinishDirect(report) : BinaryTime(report);
        break;
      case CMD_TEXT: problem = identity_ == Identity::Direct ? DirectClockText(report) : NormalText(report); break;
      default: problem = "unknown command"; break;
    }
  }
  if (problem.empty()) return answer;
  AddProtocolError(where + " (" + CommandName(command) + "): " + problem);
  // A fresh answer is built, so nothing that a command method put into the first one goes out with
  // a rejection.
  return Answer(command, ANSWER_REJECTED);
}

std::string ScannerModel::EraseSector(const std::uint8_t* report) {
  const std::uint32_t address = Address(report);
  std::string problem = FirstProblem([&] { return CheckLengthByte(report, 0x04); }, [&] { return CheckSum(report, 6); },
                                     [&]() -> std::string {
                                       if (address % FLASH_SECTOR_SIZE == 0) return {};
                                       return "erase address " + Hex8(address) +
                                              " is not aligned to a 4096-byte sector";
                                     },
                                     [&] { return CheckRange(address, FLASH_SECTOR_SIZE); });
  // The flash is touched only when every check has passed; a refused erase leaves it as it was.
  if (problem.empty()) flash_.EraseSector(address);
  return problem;
}

std::string ScannerModel::WriteBlock(const std::uint8_t* report) {
  const std::uint8_t lengthByte = report[2];
  // The length byte counts the 4 address bytes and the data: 56 means 52 data bytes. It is tested
  // before the other checks because n locates the sum and would wrap round below 4.
  if (lengthByte < 4 || lengthByte > 4 + BLOCK_SIZE)
    return "length byte " + Hex2(lengthByte) + " does not give 0 to 52 data bytes";
  const std::size_t n = lengthByte - 4u;
  const std::uint32_t address = Address(report);
  // With n = 52 the sum covers bytes 1-58 and stands in byte 59; everything from byte 60 on must
  // be zero.
  std::string problem = FirstProblem([&] { return CheckSum(report, 6 + n); }, [&] { return CheckRange(address, n); },
                                     [&] { return CheckClearedFrom(report, 8 + n); });
  if (problem.empty()) flash_.Program(address, report + 7, n);
  return problem;
}

std::string ScannerModel::ReadBlock(const std::uint8_t* report, Report& answer) {
  const std::uint32_t address = Address(report);
  // The length byte is 5 here, 4 for the address and 1 for this count, not the number of bytes to
  // be read.
  const std::size_t n = report[7];
  std::string problem = FirstProblem([&] { return CheckLengthByte(report, 0x05); }, [&] { return CheckSum(report, 7); },
                                     [&]() -> std::string {
                                       if (n <= BLOCK_SIZE) return {};
                                       return "read of " + std::to_string(n) + " bytes, more than 52";
                                     },
                                     [&] { return CheckRange(address, n); });
  // Leaving here keeps a refused count from reaching the copy, which would otherwise run past the
  // answer or the flash.
  if (!problem.empty()) return problem;
  // The answer carries the count in byte 3 and the data from byte 4.
  answer[3] = static_cast<std::uint8_t>(n);
  flash_.Read(address, answer.data() + 4, n);
  return {};
}

std::string ScannerModel::FinishLoading(const std::uint8_t* report) {
  std::string problem = FirstProblem([&] { return CheckLengthByte(report, 0x04); },
                                     [&]() -> std::string {
                                       if (Address(report) == 0) return {};
                                       return "bytes 3-6 are " + Hex8(Address(report)) + ", not zero";
                                     },
                                     [&] { return CheckCrc(report, 6); });
  // Finishing changes neither identity nor flash; it is only counted.
  if (problem.empty()) ++loadingFinishes_;
  return problem;
}

std::string ScannerModel::FinishDirect(const std::uint8_t* report) {
  // The CRC covers bytes 1-2 only, so the end flag in byte 3 is outside it and gets a check of its
  // own.
  std::string problem = FirstProblem([&] { return CheckLengthByte(report, 0x02); }, [&] { return CheckCrc(report, 2); },
                                     [&]() -> std::string {
                                       if (report[3] <= 1) return {};
                                       return "end flag " + Hex2(report[3]) + " is neither 0 nor 1";
                                     });
  // The flags are kept in order of arrival, one for each accepted report.
  if (problem.empty()) directFinishFlags_.push_back(report[3]);
  return problem;
}

std::string ScannerModel::QueryDirect(const std::uint8_t* report, Report& answer) {
  std::string problem = FirstProblem([&] { return CheckLengthByte(report, 0x04); },
                                     [&]() -> std::string {
                                       if (std::equal(DIRECT_QUERY_GUARD.begin(), DIRECT_QUERY_GUARD.end(), report + 3))
                                         return {};
                                       // The comparison covers the whole guard value, while the
                                       // error text shows the four bytes from byte 3.
                                       return "guard value " + Hex8(Address(report)) + " is not the query's";
                                     },
                                     [&] { return CheckCrc(report, 6); }, [&] { return CheckClearedFrom(report, 9); });
  // The configured status takes the place of ANSWER_OK. The query itself still counts as accepted,
  // whatever status it reports.
  if (problem.empty()) answer[2] = queryStatus_;
  return problem;
}

std::string ScannerModel::NormalText(const std::uint8_t* report) {
  const std::size_t n = report[2];
  if (n == 0 || n > MAX_TEXT_COMMAND)
    return "length byte " + Hex2(report[2]) + ": a text command carries 1 to 61 bytes";
  // The switch needs two texts in order: TEXT_ENTER_SET, then TEXT_SPEC_CODE_FC with no other
  // accepted report between them. The second text alone, or after another one, only sets the state
  // back to Idle.
  if (TextIs(report, TEXT_ENTER_SET)) {
    switch_ = SwitchState::EnterSetSeen;
  } else if (TextIs(report, TEXT_SPEC_CODE_FC) && switch_ == SwitchState::EnterSetSeen) {
    // The identity stays normal for now, so this command still gets its answer; the scanner is off
    // the bus only after LeaveBus.
    switch_ = SwitchState::Leaving;
  } else {
    switch_ = SwitchState::Idle;  // any other text: answered, nothing changes
  }
  return {};
}

std::string ScannerModel::DirectClockText(const std::uint8_t* report) {
  constexpr std::string_view prefix = TEXT_SET_CLOCK_PREFIX;
  constexpr std::size_t digits = 14;
  // The exact length is required first, so that the prefix and the 14 digits are known to fill the
  // text.
  if (report[2] != prefix.size() + digits)
    return "length byte " + Hex2(report[2]) + ", expected " + Hex2(prefix.size() + digits) + " for the clock text";
  if (std::memcmp(report + 3, prefix.data(), prefix.size()) != 0)
    return "a direct-mode text command must begin with \"%%SpecCode88\"";
  unsigned fields[6] = {};
  // The widths add up to the 14 digits: 20240305070809 gives 2024, 3, 5, 7, 8 and 9.
  const std::size_t widths[6] = {4, 2, 2, 2, 2, 2};
  const std::uint8_t* p = report + 3 + prefix.size();
  for (int f = 0; f < 6; ++f) {
    for (std::size_t i = 0; i < widths[f]; ++i, ++p) {
      if (*p < '0' || *p > '9') return "the clock text holds " + Hex2(*p) + " where a digit belongs";
      fields[f] = fields[f] * 10 + static_cast<unsigned>(*p - '0');
    }
  }
  ScannerClock c{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], 0};
  std::string problem = CheckClock(c);
  if (!problem.empty()) return problem;
  // The text carries no weekday, so the 0 set above is replaced here, after CheckClock, because
  // WeekdayOf needs a valid date.
  c.weekday = WeekdayOf(c.year, c.month, c.day);
  clock_ = c;
  return {};
}

std::string ScannerModel::BinaryTime(const std::uint8_t* report) {
  if (std::string problem = CheckLengthByte(report, 0x01); !problem.empty()) return problem;
  // The year byte counts from 2000: 24 stands for 2024.
  ScannerClock c{2000u + report[3], report[4], report[5], report[6], report[7], report[8], report[9]};
  std::string problem = CheckClock(c);
  if (!problem.empty()) return problem;
  if (c.weekday >= 7) return "day of the week " + std::to_string(c.weekday) + " is not below 7";
  const unsigned weekday = WeekdayOf(c.year, c.month, c.day);
  // The host's weekday must agree with the date: 2024-03-05 is a Tuesday, so only 2 is accepted
  // for it.
  if (c.weekday != weekday)
    return "day of the week " + std::to_string(c.weekday) + " does not match the date (" + std::to_string(weekday) +
           ")";
  clock_ = c;
  // An accepted time breaks off a begun switch, so TEXT_ENTER_SET has to be sent again; a refused
  // one leaves the switch state alone.
  switch_ = SwitchState::Idle;
  return {};
}

std::optional<std::string> ScannerModel::Scan(std::string_view barcode) const {
  // An empty barcode, or one longer than its field, is not looked up at all.
  if (barcode.empty() || barcode.size() > BARCODE_FIELD_SIZE) return std::nullopt;
  // The search reads the flash as it stands, so data programmed over a sector that was not erased
  // is searched in its altered form.
  return LookUpBarcode(flash_.Bytes() + DATA_AREA_ADDRESS, NorFlash::SIZE - DATA_AREA_ADDRESS,
                       MakeBarcodeField(barcode));
}
