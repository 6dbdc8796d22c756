#pragma once
// The plain algorithms the loader's duplicate search and sort must agree
// with: every pair in order, and an exchange sort of neighbours. Tests
// compare against them and the benchmark measures them.
#include "loader/convert/barcode_list.h"

inline bool ReferenceFindDuplicate(const BarcodeList& list, DuplicatePair& pair) {
  const std::size_t n = list.RecordCount();
  for (std::size_t i = 1; i < n; ++i)
    for (std::size_t j = i + 1; j <= n; ++j)
      if (list.records[i].barcode == list.records[j].barcode) {
        pair = {list.records[i].line, list.records[j].line};
        return true;
      }
  return false;
}

inline void ReferenceExchangeSort(BarcodeList& list) {
  const std::size_t n = list.RecordCount();
  for (std::size_t pass = 1; pass < n; ++pass)
    for (std::size_t k = 1; k + pass <= n; ++k)
      if (CompareBarcodeFields(list.records[k].barcode, list.records[k + 1].barcode) > 0)
        std::swap(list.records[k], list.records[k + 1]);  // the text goes with its record
}
