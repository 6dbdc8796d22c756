/*
 * Converts texts in one of two ways chosen at compile time: on Windows through UTF-16, with Widen
 * and then Narrow, elsewhere directly between the two encodings with Convert. The GBK and GB18030
 * functions first return pure ASCII unchanged, because its bytes are the same in every encoding
 * used here. Depending on the function, input that cannot be converted shows up as false, as an
 * empty result or as U+FFFD in the text.
 */
#include "format/text_encoding.h"

#ifdef _WIN32
#include <windows.h>

#include <climits>
#else
#include <iconv.h>

#include <cerrno>
#endif

#include "format/utf8.h"

namespace {

bool IsAscii(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

#ifdef _WIN32
constexpr UINT GBK_CODE_PAGE = 936;

// Asks for the length first, then converts into a string of exactly that size. The result is empty
// both for empty input and for a refused conversion, so a caller that reads empty as failure must
// rule out empty input first.
std::wstring Widen(std::string_view text, UINT codePage, DWORD flags) {
  if (text.empty() || text.size() > INT_MAX) return {};
  const int length = static_cast<int>(text.size());
  const int needed = MultiByteToWideChar(codePage, flags, text.data(), length, nullptr, 0);
  if (needed <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  MultiByteToWideChar(codePage, flags, text.data(), length, wide.data(), needed);
  return wide;
}

// False when a character had to be replaced (never for UTF-8).
bool Narrow(std::wstring_view wide, UINT codePage, std::string& out) {
  out.clear();
  if (wide.empty() || wide.size() > INT_MAX) return wide.empty();
  const int length = static_cast<int>(wide.size());
  BOOL lost = FALSE;
  // For UTF-8 the system call accepts no used-default flag and fails if given one, so the pointer
  // must be null there.
  BOOL* lostFlag = codePage == CP_UTF8 ? nullptr : &lost;
  // Without this flag the system may swap a character for a similar-looking one and not report it
  // as lost.
  const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const int needed = WideCharToMultiByte(codePage, flags, wide.data(), length, nullptr, 0, nullptr, lostFlag);
  if (needed <= 0) return false;
  out.assign(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(codePage, flags, wide.data(), length, out.data(), needed, nullptr, lostFlag);
  return !lost;
}
#else
// Converts with iconv; a sequence it cannot take stops it (`stoppedAt` is
// its offset) or, with a `replacement`, goes out as that and one byte is
// skipped.
bool Convert(const char* to, const char* from, std::string_view in, std::string& out, const char* replacement,
             std::size_t* stoppedAt) {
  out.clear();
  iconv_t cd = iconv_open(to, from);
  // iconv_open reports failure as -1 cast to the handle type, not as null.
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    if (stoppedAt) *stoppedAt = 0;
    return false;
  }
  char* src = const_cast<char*>(in.data());
  std::size_t left = in.size();
  bool ok = true;
  char buffer[4096];
  while (left > 0) {
    char* dst = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    // E2BIG only means that the buffer is full: its content is already appended, and the next turn
    // goes on from the advanced src and left.
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      if (!replacement) {
        // iconv leaves src at the start of the sequence it refused, so the difference is that
        // sequence's offset.
        if (stoppedAt) *stoppedAt = static_cast<std::size_t>(src - in.data());
        ok = false;
        break;
      }
      out += replacement;
      // Skipping a single byte lets the next turn pick up valid text right behind it: GBK bytes 41
      // FF 42 come out as A, U+FFFD, B.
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
  std::string out;
#ifdef _WIN32
  Narrow(Widen(gbk, GBK_CODE_PAGE, 0), CP_UTF8, out);
#else
  Convert("UTF-8", "GBK", gbk, out, "\xEF\xBF\xBD", nullptr);
#endif
  return out;
}

bool Utf8ToGbk(std::string_view utf8, std::string& gbk, std::size_t* badOffset) {
  if (IsAscii(utf8)) {
    gbk = std::string(utf8);
    return true;
  }
#ifdef _WIN32
  // Checked before widening, because Widen without the strict flag would turn bad bytes into
  // U+FFFD and their offset would be gone.
  const std::size_t valid = ValidUtf8Prefix(utf8);
  if (valid < utf8.size()) {
    if (badOffset) *badOffset = valid;
    return false;
  }
  if (Narrow(Widen(utf8, CP_UTF8, 0), GBK_CODE_PAGE, gbk)) return true;
  // Which character it was: each on its own, only on this rare path.
  if (badOffset) {
    std::string one;
    for (std::size_t at = 0; at < utf8.size();) {
      // Never 0 here, since the whole text passed the check above; so the loop advances and each
      // piece is one full character.
      const std::size_t n = Utf8SequenceLength(utf8, at);
      if (!Narrow(Widen(utf8.substr(at, n), CP_UTF8, 0), GBK_CODE_PAGE, one)) {
        *badOffset = at;
        break;
      }
      at += n;
    }
  }
  return false;
#else
  return Convert("GBK", "UTF-8", utf8, gbk, nullptr, badOffset);
#endif
}

bool Gb18030ToUtf8(std::string_view gb18030, std::string& utf8) {
  if (IsAscii(gb18030)) {
    utf8 = std::string(gb18030);
    return true;
  }
#ifdef _WIN32
  constexpr UINT GB18030_CODE_PAGE = 54936;  // not every system has it (wine has not)
  const std::wstring wide = Widen(gb18030, GB18030_CODE_PAGE, MB_ERR_INVALID_CHARS);
  // The input holds non-ASCII bytes at this point, so an empty wide string can only mean failure,
  // a missing code page included.
  return !wide.empty() && Narrow(wide, CP_UTF8, utf8);
#else
  return Convert("UTF-8", "GB18030", gb18030, utf8, nullptr, nullptr);
#endif
}

#ifdef _WIN32
std::wstring WideFromUtf8(std::string_view utf8) { return Widen(utf8, CP_UTF8, 0); }

bool WideFromUtf8(std::string_view utf8, std::wstring& wide) {
  wide.clear();
  // Has to come before the conversion, whose empty result is read as invalid text below.
  if (utf8.empty()) return true;
  wide = Widen(utf8, CP_UTF8, MB_ERR_INVALID_CHARS);
  return !wide.empty();
}

std::string Utf8FromWide(std::wstring_view wide) {
  std::string utf8;
  Narrow(wide, CP_UTF8, utf8);
  return utf8;
}

std::string SystemErrorText(unsigned long error) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system stores a pointer to its own buffer in text, hence the cast;
  // IGNORE_INSERTS leaves placeholders such as %1 alone, as no arguments are passed.
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string utf8;
  if (length != 0 && text != nullptr) {
    while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n' || text[length - 1] == L' ')) --length;
    // Copied out before the buffer is released by LocalFree.
    utf8 = Utf8FromWide(std::wstring_view(text, length));
  }
  if (text != nullptr) LocalFree(text);
  // The system has no text for some codes; say which one it was.
  if (utf8.empty()) utf8 = "Error " + std::to_string(error);
  return utf8;
}
#endif
