#include "format/barcode_field.h"

#include <algorithm>

BarcodeField MakeBarcodeField(std::string_view barcode) {
  BarcodeField field;
  field.fill(BARCODE_FILL);
  std::copy_n(barcode.begin(), std::min(barcode.size(), field.size()), field.begin());
  return field;
}

namespace {

bool IsGbkLeadByte(std::uint8_t byte) { return byte >= 0x81 && byte <= 0xFE; }

}  // namespace

int CompareBarcodeFields(const BarcodeField& a, const BarcodeField& b) {
  std::size_t first = 0;
  while (first < a.size() && a[first] == b[first]) ++first;
  if (first == a.size()) return 0;
  // The fields agree before `first`, so they split into the same characters
  // there. Find out whether `first` starts a character or is the second byte
  // of one; a lead byte in the last place stands alone.
  std::size_t at = 0;
  while (at < first) at += (IsGbkLeadByte(a[at]) && at + 1 < a.size()) ? 2 : 1;
  const std::uint8_t x = a[first], y = b[first];
  if (at == first) {
    // Both start a character here: a two-byte one is above every single
    // byte; between two of a kind the first (differing) byte decides.
    const bool wideX = IsGbkLeadByte(x) && first + 1 < a.size();
    const bool wideY = IsGbkLeadByte(y) && first + 1 < b.size();
    if (wideX != wideY) return wideX ? 1 : -1;
  }
  return x < y ? -1 : 1;
}

std::string_view BarcodeText(const BarcodeField& field) {
  std::size_t n = field.size();
  while (n > 0 && field[n - 1] == BARCODE_FILL) --n;
  return {reinterpret_cast<const char*>(field.data()), n};
}
