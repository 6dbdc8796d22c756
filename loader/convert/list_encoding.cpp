#include "loader/convert/list_encoding.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "format/text_encoding.h"
#include "format/utf8.h"
#include "link/messages.h"

namespace {

constexpr char UTF8_NAME[] = "UTF-8";
constexpr char UTF16LE_NAME[] = "UTF-16LE";
constexpr char UTF16BE_NAME[] = "UTF-16BE";
constexpr char GB18030_NAME[] = "GB18030";
constexpr char BYTE_ORDER_MARK[] = "\xEF\xBB\xBF";  // U+FEFF in UTF-8

// Whether eight bytes at `at` are ASCII: most of a list is digits and
// separators, so the checks below skip them a word at a time.
bool AsciiWord(std::string_view text, std::size_t at) {
  std::uint64_t word;
  if (at + 8 > text.size()) return false;
  std::memcpy(&word, text.data() + at, 8);
  return (word & 0x8080808080808080ULL) == 0;
}

// Valid UTF-8 that is more likely UTF-8 than GBK. `pairs` counts the
// two-byte sequences seen; none at all in valid UTF-8 means ASCII.
bool LooksLikeUtf8(std::string_view utf8, std::size_t& pairs) {
  pairs = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (AsciiWord(utf8, i)) {
      i += 7;
      continue;
    }
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b >= 0xE0) return true;
    if (b >= 0xC0 && ++pairs >= 8) return true;
  }
  return false;
}

bool BadText(std::string_view before, const char* name, std::string& message) {
  message = FillInMessage(MSG_BAD_ENCODING, {LineOfOffset(before, before.size()), name});
  return false;
}

bool Utf8ListToGbk(std::string_view utf8, const char* name, std::string& gbk, std::string& message) {
  std::string unmarked;
  if (utf8.find(BYTE_ORDER_MARK) != std::string_view::npos) {
    unmarked.reserve(utf8.size());
    for (std::size_t at = 0;;) {
      const std::size_t mark = utf8.find(BYTE_ORDER_MARK, at);
      unmarked.append(utf8.substr(at, mark - at));
      if (mark == std::string_view::npos) break;
      at = mark + 3;
    }
    utf8 = unmarked;
  }
  std::size_t bad = 0;
  if (Utf8ToGbk(utf8, gbk, &bad)) return true;
  const std::size_t n = Utf8SequenceLength(utf8, bad);
  if (n == 0) return BadText(utf8.substr(0, bad), name, message);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(Utf8CodePoint(utf8, bad)));
  message = FillInMessage(MSG_NOT_IN_GBK, {LineOfOffset(utf8, bad), utf8.substr(bad, n), hex});
  return false;
}

bool IsGbkLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool IsGbkTrail(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

// Every byte is ASCII or one half of a GBK pair. The bytes shown for a
// failure are a GB18030 four-byte sequence whole, else the pair or the byte.
bool CheckGbk(std::string_view file, std::string& message) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(file[i]); };
  const std::size_t n = file.size();
  std::size_t i = 0;
  constexpr std::uint64_t ONES = 0x0101010101010101ULL, HIGH = 0x8080808080808080ULL;
  const auto hasZeroByte = [&](std::uint64_t v) { return ((v - ONES) & ~v & HIGH) != 0; };
  // Eight bytes of 0x81..0xFE from a lead byte on are four GBK pairs.
  const auto gbkWord = [&](std::size_t from) {
    std::uint64_t word;
    if (from + 8 > n) return false;
    std::memcpy(&word, file.data() + from, 8);
    return (word & HIGH) == HIGH && !hasZeroByte(word ^ HIGH) && !hasZeroByte(~word);
  };
  // Runs of ASCII and runs of GBK pairs in turn, each a word at a time
  // where it can: most of a list is digits, separators and Chinese text.
  for (;;) {
    while (AsciiWord(file, i)) i += 8;
    while (i < n && at(i) < 0x80) ++i;
    if (i == n) return true;
    while (gbkWord(i)) i += 8;
    while (i + 1 < n && IsGbkLead(at(i)) && IsGbkTrail(at(i + 1))) i += 2;
    if (i == n || at(i) < 0x80) continue;
    const bool fourBytes = IsGbkLead(at(i)) && i + 3 < n && at(i + 1) >= 0x30 && at(i + 1) <= 0x39 &&
                           IsGbkLead(at(i + 2)) && at(i + 3) >= 0x30 && at(i + 3) <= 0x39;
    const std::size_t shown = fourBytes ? 4 : IsGbkLead(at(i)) && i + 1 < n ? 2 : 1;
    std::string hex;
    for (std::size_t k = 0; k < shown; ++k) {
      char byte[4];
      std::snprintf(byte, sizeof byte, k ? " %02X" : "%02X", at(i + k));
      hex += byte;
    }
    message = FillInMessage(MSG_NOT_GBK, {LineOfOffset(file, i), hex});
    return false;
  }
}

// GB18030 is GBK where GBK has the character: its ASCII and byte pairs go
// to the scanner as they are. A four-byte sequence is a character GBK
// lacks, named as the UTF-8 path names one where the system can say which.
bool Gb18030ToGbk(std::string_view file, std::string& gbk, std::string& message) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(file[i]); };
  const auto digit = [&](std::size_t i) { return i < file.size() && at(i) >= 0x30 && at(i) <= 0x39; };
  const std::size_t n = file.size();
  for (std::size_t i = 0; i < n;) {
    if (at(i) < 0x80) {
      ++i;
    } else if (IsGbkLead(at(i)) && i + 1 < n && IsGbkTrail(at(i + 1))) {
      i += 2;
    } else if (IsGbkLead(at(i)) && digit(i + 1) && i + 2 < n && IsGbkLead(at(i + 2)) && digit(i + 3)) {
      std::string utf8;
      if (!Gb18030ToUtf8(file.substr(i, 4), utf8) || utf8.empty() || Utf8SequenceLength(utf8, 0) != utf8.size()) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%02X %02X %02X %02X", at(i), at(i + 1), at(i + 2), at(i + 3));
        message = FillInMessage(MSG_NOT_GBK, {LineOfOffset(file, i), hex});
        return false;
      }
      char hex[16];
      std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(Utf8CodePoint(utf8, 0)));
      message = FillInMessage(MSG_NOT_IN_GBK, {LineOfOffset(file, i), utf8, hex});
      return false;
    } else {
      return BadText(file.substr(0, i), GB18030_NAME, message);
    }
  }
  gbk = std::string(file);
  return true;
}

}  // namespace

std::string AsciiLowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower;
}

bool ParseListEncoding(std::string_view name, ListEncoding& encoding) {
  const std::string lower = AsciiLowerCase(name);
  if (lower == "auto") encoding = ListEncoding::Auto;
  else if (lower == "gbk") encoding = ListEncoding::Gbk;
  else if (lower == "gb18030") encoding = ListEncoding::Gb18030;
  else if (lower == "utf-8" || lower == "utf8") encoding = ListEncoding::Utf8;
  else if (lower == "utf-16" || lower == "utf16") encoding = ListEncoding::Utf16;
  else return false;
  return true;
}

long long LineOfOffset(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  long long line = 1;
  for (std::size_t i = 0; i < offset; ++i)
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++line;
  return line;
}

bool ListToGbk(std::string_view file, ListEncoding asked, std::string& gbk, const char*& readAs, std::string& message) {
  readAs = nullptr;
  if (asked == ListEncoding::Gbk) return CheckGbk(file, message);
  if (asked == ListEncoding::Gb18030) {
    readAs = GB18030_NAME;
    return Gb18030ToGbk(file, gbk, message);
  }
  const bool utf8Mark = file.starts_with(BYTE_ORDER_MARK);
  const bool leMark = file.starts_with("\xFF\xFE"), beMark = file.starts_with("\xFE\xFF");

  if (asked == ListEncoding::Utf16 || (asked == ListEncoding::Auto && (leMark || beMark))) {
    // Without a mark, little-endian: what Windows saves as "Unicode".
    readAs = beMark ? UTF16BE_NAME : UTF16LE_NAME;
    std::string utf8;
    std::size_t bad = 0;
    if (!Utf8FromUtf16(file.substr(leMark || beMark ? 2 : 0), beMark, utf8, bad)) return BadText(utf8, readAs, message);
    return Utf8ListToGbk(utf8, readAs, gbk, message);
  }

  std::string_view text = utf8Mark ? file.substr(3) : file;
  const std::size_t valid = ValidUtf8Prefix(text);
  std::size_t pairs = 0;
  if (asked == ListEncoding::Auto && !utf8Mark && (valid < text.size() || !LooksLikeUtf8(text, pairs)))
    return (valid == text.size() && pairs == 0) || CheckGbk(file, message);  // ASCII is GBK
  readAs = UTF8_NAME;
  if (valid < text.size()) return BadText(text.substr(0, valid), readAs, message);
  return Utf8ListToGbk(text, readAs, gbk, message);
}
