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

// Reads one character at position i and advances i past it.
unsigned NextCharacter(const BarcodeField& field, std::size_t& i) {
  unsigned c = field[i++];
  if (IsGbkLeadByte(static_cast<std::uint8_t>(c)) && i < field.size()) c = (c << 8) | field[i++];
  return c;
}

}  // namespace

int CompareBarcodeFields(const BarcodeField& a, const BarcodeField& b) {
  // Byte order decides whenever neither side holds a lead byte; that is the
  // common case (digits), so take the fast path first.
  std::size_t first = 0;
  while (first < a.size() && a[first] == b[first]) ++first;
  if (first == a.size()) return 0;
  // Where they differ, step through both as characters from a common start.
  // The fields agree up to `first`, so their character boundaries agree too.
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    unsigned ca = NextCharacter(a, i);
    unsigned cb = NextCharacter(b, j);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return i < a.size() ? 1 : (j < b.size() ? -1 : 0);
}

std::string_view BarcodeText(const BarcodeField& field) {
  std::size_t n = field.size();
  while (n > 0 && field[n - 1] == BARCODE_FILL) --n;
  return {reinterpret_cast<const char*>(field.data()), n};
}
