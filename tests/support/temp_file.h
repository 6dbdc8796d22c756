/*
 * Paths handed out by Write and PathOf lead into one randomly numbered folder and hold only while
 * the object lives.
 */
#pragma once
// Files in a fresh temporary folder, removed with it.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

class TempFolder {
 public:
  TempFolder() {
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() / ("quenlar-test-" + std::to_string(seed()));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    // With an error code, a failed removal can't throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string Write(const std::string& name, const std::string& bytes) const {
    const auto file = path_ / name;
    // Binary keeps "\n" from becoming "\r\n" on Windows; the unnamed stream closes before the path
    // is returned.
    std::ofstream(file, std::ios::binary) << bytes;
    return file.string();
  }
  std::string PathOf(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};
