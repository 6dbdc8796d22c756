#include "sim/nor_flash.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

// Paths arrive as UTF-8; a char8_t string makes the library convert them for
// the system, so names with any characters work on every platform.
std::filesystem::path Utf8Path(const std::string& path) {
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
}

}  // namespace

bool NorFlash::FileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(Utf8Path(path), error);
}

NorFlash::NorFlash() : bytes_(SIZE, 0xFF) {}

void NorFlash::EraseSector(std::uint32_t address) {
  const std::size_t first = address - address % SECTOR_SIZE;
  std::fill_n(bytes_.begin() + static_cast<std::ptrdiff_t>(first), SECTOR_SIZE, 0xFF);
}

void NorFlash::Program(std::uint32_t address, const std::uint8_t* data, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) bytes_[address + i] &= data[i];
}

void NorFlash::Read(std::uint32_t address, std::uint8_t* destination, std::size_t count) const {
  std::copy_n(bytes_.begin() + address, count, destination);
}

bool NorFlash::LoadFile(const std::string& path, std::string& error) {
  std::ifstream in(Utf8Path(path), std::ios::binary);
  if (!in) {
    error = "cannot open the flash file " + path;
    return false;
  }
  std::vector<std::uint8_t> loaded(SIZE + 1);
  in.read(reinterpret_cast<char*>(loaded.data()), static_cast<std::streamsize>(loaded.size()));
  const auto got = static_cast<std::size_t>(in.gcount());
  if (got > SIZE) {
    error = "the flash file " + path + " is larger than the 4 MB flash";
    return false;
  }
  std::fill(bytes_.begin(), bytes_.end(), 0xFF);
  std::copy_n(loaded.begin(), got, bytes_.begin());
  return true;
}

bool NorFlash::SaveFile(const std::string& path, std::string& error) const {
  std::ofstream out(Utf8Path(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(SIZE));
  out.close();
  if (!out) {
    error = "cannot write the flash file " + path;
    return false;
  }
  return true;
}
