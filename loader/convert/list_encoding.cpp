#include "loader/convert/list_encoding.h"

#include <algorithm>
#include <cstdio>

#include "format/text_encoding.h"
#include "format/utf8.h"
#include "link/messages.h"

namespace {

constexpr char UTF8_NAME[] = "UTF-8";
constexpr char UTF16LE_NAME[] = "UTF-16LE";
constexpr char UTF16BE_NAME[] = "UTF-16BE";

bool HasLongSequence(std::string_view utf8) {
  return std::any_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xE0; });
}

// The line (1-based) of a byte offset in the UTF-8 text.
long long LineAt(std::string_view utf8, std::size_t offset) {
  return 1 + std::count(utf8.begin(), utf8.begin() + static_cast<long>(std::min(offset, utf8.size())), '\n');
}

bool BadText(std::string_view utf8Before, const char* name, std::string& message) {
  message = FillInMessage(MSG_BAD_ENCODING, {LineAt(utf8Before, utf8Before.size()), name});
  return false;
}

bool Utf8ListToGbk(std::string_view utf8, const char* name, std::string& gbk, std::string& message) {
  std::size_t bad = 0;
  if (Utf8ToGbk(utf8, gbk, &bad)) return true;
  const std::size_t n = Utf8SequenceLength(utf8, bad);
  if (n == 0) return BadText(utf8.substr(0, bad), name, message);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(Utf8CodePoint(utf8, bad)));
  message = FillInMessage(MSG_NOT_IN_GBK, {LineAt(utf8, bad), utf8.substr(bad, n), hex});
  return false;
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
  else if (lower == "utf-8" || lower == "utf8") encoding = ListEncoding::Utf8;
  else if (lower == "utf-16" || lower == "utf16") encoding = ListEncoding::Utf16;
  else return false;
  return true;
}

bool ListToGbk(std::string_view file, ListEncoding asked, std::string& gbk, const char*& readAs, std::string& message) {
  readAs = nullptr;
  if (asked == ListEncoding::Gbk) return true;
  const bool utf8Mark = file.starts_with("\xEF\xBB\xBF");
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
  if (asked == ListEncoding::Auto && !utf8Mark && (valid < text.size() || !HasLongSequence(text))) return true;
  readAs = UTF8_NAME;
  if (valid < text.size()) return BadText(text.substr(0, valid), readAs, message);
  return Utf8ListToGbk(text, readAs, gbk, message);
}
