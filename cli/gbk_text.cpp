/*
 * Converts text between GBK and UTF-8, with the Windows code page functions or with iconv
 * elsewhere. Both directions return pure ASCII unchanged, as its bytes are the same in both
 * encodings. Towards UTF-8 unreadable bytes are replaced, while towards GBK a character that does
 * not fit makes the conversion fail.
 */
#include "cli/gbk_text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <iconv.h>
#endif

namespace {

bool IsAscii(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

#ifdef _WIN32
std::wstring Widen(std::string_view text, UINT codePage) {
  // The first call just measures; the second fills a string of that size.
  int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

bool Narrow(const std::wstring& wide, UINT codePage, std::string& out) {
  BOOL lost = FALSE;
  // For UTF-8 Windows requires a null pointer here and fails the call otherwise.
  BOOL* lostFlag = codePage == CP_UTF8 ? nullptr : &lost;
  int n = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, lostFlag);
  out.assign(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                      nullptr, lostFlag);
  return !lost;
}
#else
// Converts with iconv; on a byte it cannot take, `replacement` goes out
// (nothing: fail) and one byte is skipped.
bool Convert(const char* to, const char* from, std::string_view in, std::string& out,
             const char* replacement) {
  out.clear();
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  char* src = const_cast<char*>(in.data());
  std::size_t left = in.size();
  bool ok = true;
  char buffer[1024];
  while (left > 0) {
    char* dst = buffer;
    std::size_t room = sizeof buffer;
    std::size_t r = iconv(cd, &src, &left, &dst, &room);
    // Appended before the error is looked at, so that what was converted ahead of a bad byte stays
    // in front of its replacement.
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    // E2BIG just means that the buffer is full, and the next round goes on from src. A character
    // cut off at the end of the input is handled like a bad byte.
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      if (!replacement) { ok = false; break; }
      out += replacement;
      ++src;
      --left;
    }
  }
  iconv_close(cd);
  return ok;
}
#endif

}  // namespace

std::string GbkToUtf8(std::string_view gbk) {
  if (IsAscii(gbk)) return std::string(gbk);
#ifdef _WIN32
  std::string out;
  Narrow(Widen(gbk, 936), CP_UTF8, out);
  return out;
#else
  std::string out;
  Convert("UTF-8", "GBK", gbk, out, "\xEF\xBF\xBD");
  return out;
#endif
}

bool Utf8ToGbk(std::string_view utf8, std::string& gbk) {
  if (IsAscii(utf8)) {
    gbk = std::string(utf8);
    return true;
  }
#ifdef _WIN32
  // `gbk` is meaningful after true alone: a failed conversion can leave partial or substituted
  // text in it.
  return Narrow(Widen(utf8, CP_UTF8), 936, gbk);
#else
  return Convert("GBK", "UTF-8", utf8, gbk, nullptr);
#endif
}
