#pragma once
// Images of a chosen data length D written straight into the tests' image
// buffer: the length field (D + 28) at offset 0, the flash address at offset
// 12, and D data bytes from offset 36 on.
#include <cstdint>
#include <cstring>

#include "format/flash_database.h"
#include "loader/flash/download.h"
#include "loader/flash/image_buffer.h"

inline void PutLe32(std::uint8_t* p, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A byte that changes from one position to the next and is rarely 0xFF.
inline std::uint8_t PatternByte(std::size_t x) { return static_cast<std::uint8_t>((x * 7 + 3) % 251); }

// One buffer for a test program's images, made at first use.
inline ImageBuffer& TestImage() {
  static ImageBuffer image;
  return image;
}

inline void PutTestImage(std::size_t dataLength, bool zeros = false) {
  std::uint8_t* image = TestImage().data();
  std::memset(image, 0xFF, IMAGE_BUFFER_SIZE);
  PutLe32(image, static_cast<std::uint32_t>(dataLength + IMAGE_HEADER_SIZE - 8));
  PutLe32(image + 12, DATA_AREA_ADDRESS);
  for (std::size_t x = 0; x < dataLength; ++x) image[IMAGE_HEADER_SIZE + x] = zeros ? 0 : PatternByte(x);
}

inline const std::uint8_t* ImageData() { return TestImage().data() + IMAGE_HEADER_SIZE; }

// How a download of the test image on `link` ended.
enum class DownloadEnd { LoadingMode, DirectMode, Failed };
inline DownloadEnd DownloadTestImage(ScannerLink& link, DownloadMode how = DownloadMode::Full) {
  ScannerMode endedIn = ScannerMode::Normal;
  if (!DownloadImage(link, TestImage().data(), how, endedIn).IsDone()) return DownloadEnd::Failed;
  return endedIn == ScannerMode::Direct ? DownloadEnd::DirectMode : DownloadEnd::LoadingMode;
}
