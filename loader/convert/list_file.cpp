/*
 * Hands the read to files::ReadWholeFile with the caller's size limit and folds every outcome but
 * Read and TooLarge into CannotOpen.
 */
#include "loader/convert/list_file.h"

#include "files/whole_file.h"

ListFileStatus ReadListFile(const std::string& path, std::string& bytes, std::size_t maxBytes) {
  std::string reason;
  switch (files::ReadWholeFile(path, {maxBytes, true}, bytes, reason)) {
    case files::ReadResult::Read: return ListFileStatus::Read;
    case files::ReadResult::TooLarge: return ListFileStatus::TooLarge;
    default: return ListFileStatus::CannotOpen;
  }
}
