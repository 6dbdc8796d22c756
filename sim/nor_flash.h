#pragma once
// The scanner's 4 MB SPI NOR flash. An erase sets a whole 4 KB sector to
// 0xFF; programming can only clear bits (new = old AND data), so data written
// over a sector that was not erased comes back changed, as on the real part.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "format/scanner_kind.h"

namespace files {
class FileLock;
}

class NorFlash {
 public:
  static constexpr std::size_t SIZE = 4 * 1024 * 1024;
  static constexpr std::size_t SECTOR_SIZE = SCANNER.sectorSize;

  NorFlash();  // erased: all 0xFF

  // Address checks are the caller's; these assume the range lies inside.
  void EraseSector(std::uint32_t address);
  void Program(std::uint32_t address, const std::uint8_t* data, std::size_t count);
  void Read(std::uint32_t address, std::uint8_t* destination, std::size_t count) const;

  static bool Contains(std::uint64_t address, std::uint64_t count) {
    return address <= SIZE && count <= SIZE - address;
  }

  const std::uint8_t* Bytes() const { return bytes_.data(); }

  // A raw image of the flash, at a UTF-8 path. A shorter file fills the
  // start and leaves the rest erased, a missing one leaves it all erased; a longer one, and anything but a
  // regular file, is refused. The save replaces the file whole or not at all.
  bool LoadFile(const std::string& path, std::string& error);
  // `claim`, when this program holds the file, is kept on the new file.
  bool SaveFile(const std::string& path, std::string& error, files::FileLock* claim = nullptr);
  // Whether an erase or a write happened since the last load or save.
  bool Changed() const { return changed_; }

 private:
  std::vector<std::uint8_t> bytes_;
  bool changed_ = false;
};
