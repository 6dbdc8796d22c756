#pragma once
// The scanner itself, without handles, buses or time: it takes one output
// report at a time, checks it completely, acts on it and gives the answer.
// The virtual scanner puts it behind the platform interface; a kernel HID
// front end can put the same model on a real bus.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/scanner_protocol.h"
#include "sim/civil_time.h"
#include "sim/nor_flash.h"

// Under which product identifier the scanner is on the bus, if at all.
enum class Identity { Normal, Loading, Direct, Absent };

std::uint16_t ProductIdOf(Identity identity);  // 0 when absent
const char* IdentityName(Identity identity);   // "normal", "loading", "direct", "absent"

// Where a normal-mode scanner stands on its way into loading mode.
enum class SwitchState {
  Idle,          // no switch asked for
  EnterSetSeen,  // "%%EnterSet" taken; "%%SpecCodeFC" next makes it leave
  Leaving,       // "%%SpecCodeFC" answered; it leaves the bus next
  OffBus,        // gone from the bus, to come back in loading mode
};

using Report = std::array<std::uint8_t, REPORT_LENGTH>;

// Byte 2 of an answer.
inline constexpr std::uint8_t ANSWER_OK = 0x00;
inline constexpr std::uint8_t ANSWER_REJECTED = 0xEE;  // the report broke the protocol

class ScannerModel {
 public:
  explicit ScannerModel(Identity identity = Identity::Normal, std::uint8_t queryStatus = DIRECT_READY);

  // One output report from the host. Every report that reaches a scanner on
  // the bus is answered: byte 0 0xBA, byte 1 the command letter, byte 2 the
  // status; a read block carries its data in bytes 4 .. 3+n. A report that
  // breaks the protocol adds a protocol error, changes nothing and is
  // answered with ANSWER_REJECTED. Off the bus nothing is answered.
  std::optional<Report> HandleOutputReport(const std::uint8_t* report, std::size_t length);

  // What the scanner shows for a scanned barcode: the text of its record in
  // the database at DATA_AREA_ADDRESS, or nothing.
  std::optional<std::string> Scan(std::string_view barcode) const;

  Identity CurrentIdentity() const { return identity_; }
  void SetIdentity(Identity identity);  // plugged in as, or unplugged (Absent)
  SwitchState Switch() const { return switch_; }
  void LeaveBus();          // after "%%SpecCodeFC" was answered
  void ReturnFromSwitch();  // back under PID_LOADING_MODE

  NorFlash& Flash() { return flash_; }
  const NorFlash& Flash() const { return flash_; }

  // The clock the scanner was last given, by either time report.
  const std::optional<ScannerClock>& GivenClock() const { return clock_; }
  // End reports taken: 'J' in loading mode, and the flags of 'b' in direct mode.
  unsigned LoadingFinishes() const { return loadingFinishes_; }
  const std::vector<std::uint8_t>& DirectFinishFlags() const { return directFinishFlags_; }

  const std::vector<std::string>& ProtocolErrors() const { return errors_; }
  void AddProtocolError(std::string text);
  unsigned ReportsHandled() const { return reports_; }

 private:
  // Each returns an empty text when the report was good and has been acted
  // on (the answer filled), else what is wrong with it.
  std::string EraseSector(const std::uint8_t* report);
  std::string WriteBlock(const std::uint8_t* report);
  std::string ReadBlock(const std::uint8_t* report, Report& answer);
  std::string FinishLoading(const std::uint8_t* report);
  std::string FinishDirect(const std::uint8_t* report);
  std::string QueryDirect(const std::uint8_t* report, Report& answer);
  std::string NormalText(const std::uint8_t* report);
  std::string DirectClockText(const std::uint8_t* report);
  std::string BinaryTime(const std::uint8_t* report);

  bool Accepts(std::uint8_t command) const;

  Identity identity_;
  std::uint8_t queryStatus_;
  SwitchState switch_ = SwitchState::Idle;
  NorFlash flash_;
  std::optional<ScannerClock> clock_;
  unsigned loadingFinishes_ = 0;
  std::vector<std::uint8_t> directFinishFlags_;
  std::vector<std::string> errors_;
  unsigned reports_ = 0;
};
