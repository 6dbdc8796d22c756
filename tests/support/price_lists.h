#pragma once
// Barcode lists for the load job, as the files a user would pick.
#include <cstddef>
#include <string>

// A title line and n records with 13-digit barcodes 6900000000000 + k and
// the same value for each.
inline std::string PriceList(std::size_t n, const std::string& value = "ok") {
  std::string file = "Code\tName\n";
  for (std::size_t k = 0; k < n; ++k) file += std::to_string(6900000000000ULL + k) + "\t" + value + "\n";
  return file;
}

inline std::string RecordBarcode(std::size_t k) { return std::to_string(6900000000000ULL + k); }
