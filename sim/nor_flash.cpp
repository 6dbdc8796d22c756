/*
 * Keeps the whole flash as one array in memory and moves it to and from a file. Erasing and
 * programming set a mark that a successful load or save clears, so the owner can tell whether the
 * file is behind.
 */
#include "sim/nor_flash.h"

#include <algorithm>

#include "files/file_lock.h"
#include "files/whole_file.h"

NorFlash::NorFlash() : bytes_(SIZE, 0xFF) {}

void NorFlash::EraseSector(std::uint32_t address) {
  // Rounds down to the sector's start: with 4096-byte sectors, 0x1234 gives 0x1000.
  const std::size_t first = address - address % SECTOR_SIZE;
  std::fill_n(bytes_.begin() + static_cast<std::ptrdiff_t>(first), SECTOR_SIZE, 0xFF);
  changed_ = true;
}

void NorFlash::Program(std::uint32_t address, const std::uint8_t* data, std::size_t count) {
  // Programming 0x3C over 0xF0 leaves 0x30.
  for (std::size_t i = 0; i < count; ++i) bytes_[address + i] &= data[i];
  changed_ = true;
}

void NorFlash::Read(std::uint32_t address, std::uint8_t* destination, std::size_t count) const {
  std::copy_n(bytes_.begin() + address, count, destination);
}

bool NorFlash::LoadFile(const std::string& path, std::string& error) {
  std::string loaded, reason;
  switch (files::ReadWholeFile(path, {SIZE, false}, loaded, reason)) {
    case files::ReadResult::Read:
    case files::ReadResult::Missing: break;  // a new flash file: the flash is erased
    case files::ReadResult::TooLarge: error = "the flash file " + path + " is larger than the 4 MB flash"; return false;
    default: error = "cannot read the flash file " + path + ": " + reason; return false;
  }
  // Reached only after a good read, so a failed load keeps the old contents; the size limit given
  // to the read makes the copy fit.
  std::fill(bytes_.begin(), bytes_.end(), 0xFF);
  std::copy(loaded.begin(), loaded.end(), bytes_.begin());
  changed_ = false;
  return true;
}

bool NorFlash::SaveFile(const std::string& path, std::string& error, files::FileLock* claim) {
  std::string reason;
  if (claim ? !claim->Replace(bytes_.data(), SIZE, reason)
            : !files::WriteWholeFile(path, bytes_.data(), SIZE, reason)) {
    error = "cannot write the flash file " + path + ": " + reason;
    return false;
  }
  changed_ = false;
  return true;
}
