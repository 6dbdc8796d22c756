#pragma once
// Reading the barcode list file: only a regular file, opened read-only
// without blocking, refused while another program holds it open for writing
// (or when it changes while read), its size checked before anything is read.
// The bytes are returned as they are in the file.
#include <cstddef>
#include <string>

inline constexpr std::size_t MAX_LIST_FILE_SIZE = 0x200000;

enum class ListFileStatus {
  Read,
  CannotOpen,  // no such file, empty path, not a regular file, held by another
               // program for writing, or a read error
  TooLarge,    // more than `maxBytes`
};

// `path` is UTF-8.
ListFileStatus ReadListFile(const std::string& path, std::string& bytes, std::size_t maxBytes = MAX_LIST_FILE_SIZE);
