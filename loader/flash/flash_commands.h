#pragma once
// The flash commands: one output report each, answered by one input report.
// Each returns true when its exchange timed out (after reporting why) and
// false when it completed.
#include <cstddef>
#include <cstdint>

#include "link/platform.h"

bool EraseSector(hid::Handle device, hid::Event event, std::uint64_t address);
bool WriteBlock(hid::Handle device, hid::Event event, std::size_t n, std::uint64_t address,
                const std::uint8_t* data);
bool ReadBlock(hid::Handle device, hid::Event event, std::size_t n, std::uint64_t address,
               std::uint8_t* destination);
bool FinishLoading(hid::Handle device, hid::Event event);
bool FinishDirect(hid::Handle device, hid::Event event, std::uint8_t flag);

// Asks a direct-mode device whether a job may go on. Opens and closes the
// device itself. Returns the answer's status byte (DIRECT_READY = 1 to go
// on), 1 when the device cannot be opened, 0xFF when the exchange timed out.
std::uint8_t QueryDirectState();
