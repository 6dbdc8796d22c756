#pragma once
// The flash commands: one output report each, answered by one input report.
#include <cstddef>
#include <cstdint>

#include "link/platform.h"

// What a command's exchange came to. A report that failed at once is still
// followed by the wait for its answer, as the protocol has it.
enum class FlashCommandResult {
  Completed,     // the report went out and its answer came
  ReportFailed,  // the report failed at once (the device gone): it never got there
  AnswerFailed,  // the report went out, its answer failed at once: nothing came back
  TimedOut,      // the report or its answer timed out; why has been reported
};

FlashCommandResult EraseSector(hid::Handle device, hid::Event event, std::uint64_t address);
FlashCommandResult WriteBlock(hid::Handle device, hid::Event event, std::size_t n, std::uint64_t address,
                              const std::uint8_t* data);
FlashCommandResult ReadBlock(hid::Handle device, hid::Event event, std::size_t n, std::uint64_t address,
                             std::uint8_t* destination);
FlashCommandResult FinishLoading(hid::Handle device, hid::Event event);
FlashCommandResult FinishDirect(hid::Handle device, hid::Event event, std::uint8_t flag);

// Asks a direct-mode device whether a job may go on. Opens and closes the
// device itself. Returns the answer's status byte (DIRECT_READY = 1 to go
// on), 1 when the device cannot be opened, 0xFF when the exchange timed out.
std::uint8_t QueryDirectState();
