#pragma once
// Writing a built image into the scanner's flash, sector by sector, with
// every block read back and compared.
#include <cstdint>

#include "link/scanner_link.h"

enum class DownloadMode {
  Full,    // every sector erased, written and read back
  Update,  // each sector read first; only those that differ are rewritten
};

// Connects to the scanner and writes `image` (ImageBuffer::size() bytes, its
// header saying how many matter), reporting its steps and its percentage;
// where a read-back differs it reports the address. On success `endedIn` is
// the mode the scanner was left in (loading or direct).
JobResult DownloadImage(ScannerLink& link, const std::uint8_t* image, DownloadMode how, ScannerMode& endedIn);
