/*
 * Decodes and checks UTF-8 by its bit patterns and turns UTF-16 bytes into UTF-8.
 * Utf8SequenceLength holds the rules for a well-formed sequence; ValidUtf8Prefix and Utf8CodePoint
 * both rely on it, while Utf8FromUtf16 joins surrogate pairs itself and writes through AppendUtf8.
 */
#include "format/utf8.h"

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Puts six bits into each continuation byte and the rest into the lead byte: U+20AC becomes E2 82
// AC. It does not check the code point, so the caller must exclude surrogates.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

// `at` must lie inside the text, as the first byte is read without a check.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const std::size_t left = text.size() - at;
  const unsigned char c = byte(0);
  if (c < 0x80) return 1;
  std::size_t n;
  unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) low = 0xA0;   // no overlong forms
    if (c == 0xED) high = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  // The length test comes first, so the second byte is not read when the text ends before it.
  if (left < n || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < n; ++i)
    if (!IsContinuation(byte(i))) return 0;
  return n;
}

std::size_t ValidUtf8Prefix(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    // Runs of ASCII go eight bytes at a time.
    while (at + 8 <= text.size()) {
      std::uint64_t word = 0;
      for (std::size_t i = 0; i < 8; ++i)
        word |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[at + i])) << (8 * i);
      // The mask picks the top bit of each of the eight bytes; one set bit means a non-ASCII byte,
      // and the sequence check below takes over.
      if (word & 0x8080808080808080ULL) break;
      at += 8;
    }
    if (at >= text.size()) break;
    const std::size_t n = Utf8SequenceLength(text, at);
    if (n == 0) return at;
    at += n;
  }
  return text.size();
}

// Strips the marker bits and joins the rest: E2 80 A8 gives 0x2000 + 0 + 0x28 = U+2028. Where no
// well-formed sequence starts, the result is U+FFFD.
std::uint32_t Utf8CodePoint(std::string_view text, std::size_t at) {
  const std::size_t n = Utf8SequenceLength(text, at);
  const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(text[at + i])); };
  switch (n) {
    case 1: return byte(0);
    case 2: return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3: return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    case 4: return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
    default: return 0xFFFD;
  }
}

bool Utf8FromUtf16(std::string_view bytes, bool bigEndian, std::string& utf8, std::size_t& badOffset) {
  // A two-byte unit grows to at most three bytes of UTF-8, and a four-byte pair stays at four, so
  // one and a half times the input is enough.
  utf8.reserve(utf8.size() + bytes.size() + bytes.size() / 2);
  const auto unit = [&](std::size_t at) {
    const auto a = static_cast<unsigned char>(bytes[at]), b = static_cast<unsigned char>(bytes[at + 1]);
    return static_cast<std::uint32_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
  };
  std::size_t at = 0;
  for (; at + 1 < bytes.size(); at += 2) {
    std::uint32_t cp = unit(at);
    // A low surrogate is valid only behind a high one, and those are consumed together below.
    if (cp >= 0xDC00 && cp <= 0xDFFF) {
      badOffset = at;
      return false;
    }
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      // When the text ends before a second unit, 0 stands in for it and fails the range test that
      // follows.
      const std::uint32_t low = at + 3 < bytes.size() ? unit(at + 2) : 0;
      if (low < 0xDC00 || low > 0xDFFF) {
        badOffset = at;
        return false;
      }
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      at += 2;
    }
    AppendUtf8(utf8, cp);
  }
  // One byte is left over, half a unit. Text converted before an error stays in `utf8`.
  if (at < bytes.size()) {
    badOffset = at;
    return false;
  }
  return true;
}
