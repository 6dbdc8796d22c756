#pragma once
// The flash commands: one output report each, answered by one input report.
// Each is a builder, which writes the command's bytes into a report buffer
// (the bytes it does not name keep what the buffer held), and one exchange
// of that report on a link.
#include <cstddef>
#include <cstdint>

#include "link/scanner_link.h"

void BuildEraseSector(ReportBuffer& report, std::uint64_t address);
void BuildWriteBlock(ReportBuffer& report, std::size_t n, std::uint64_t address, const std::uint8_t* data);
void BuildReadBlock(ReportBuffer& report, std::size_t n, std::uint64_t address);
void BuildFinishLoading(ReportBuffer& report);
void BuildFinishDirect(ReportBuffer& report, std::uint8_t flag);
void BuildQueryDirect(ReportBuffer& report);

// What a command's exchange came to. A report that failed at once is still
// followed by the wait for its answer, as the protocol has it.
enum class FlashCommandResult {
  Completed,     // the report went out and its answer came
  ReportFailed,  // the report failed at once (the device gone): it never got there
  AnswerFailed,  // the report went out, its answer failed at once: nothing came back
  TimedOut,      // the report or its answer timed out; why has been reported
};

FlashCommandResult EraseSector(ScannerLink& link, const JobDevice& device, std::uint64_t address);
FlashCommandResult WriteBlock(ScannerLink& link, const JobDevice& device, std::size_t n, std::uint64_t address,
                              const std::uint8_t* data);
FlashCommandResult ReadBlock(ScannerLink& link, const JobDevice& device, std::size_t n, std::uint64_t address,
                             std::uint8_t* destination);
FlashCommandResult FinishLoading(ScannerLink& link, const JobDevice& device);
FlashCommandResult FinishDirect(ScannerLink& link, const JobDevice& device, std::uint8_t flag);

// Asks a direct-mode device whether a job may go on. Opens and closes the
// device itself. Returns the answer's status byte (DIRECT_READY = 1 to go
// on), 1 when the device cannot be opened, 0xFF when the exchange timed out.
std::uint8_t QueryDirectState(ScannerLink& link);
