#include "cli/text_out.h"

#include <cstdarg>
#include <string>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include "format/text_encoding.h"
#endif

void WriteText(std::FILE* out, std::string_view text) {
  if (text.empty()) return;
#ifdef _WIN32
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out)));
  DWORD mode = 0;
  if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
    std::wstring wide;
    // Text that is not UTF-8 goes out as bytes, as it would anywhere else.
    if (WideFromUtf8(text, wide)) {
      std::fflush(out);  // what the C runtime still holds comes first
      std::wstring_view left = wide;
      while (!left.empty()) {
        DWORD written = 0;
        if (!WriteConsoleW(handle, left.data(), static_cast<DWORD>(left.size()), &written, nullptr) || written == 0)
          break;
        left.remove_prefix(written);
      }
      if (left.empty()) return;
      // A console that refused the rest gets it through the C runtime,
      // which then records the failure for the exit status.
      const std::string rest = Utf8FromWide(left);
      std::fwrite(rest.data(), 1, rest.size(), out);
      return;
    }
  }
#endif
  std::fwrite(text.data(), 1, text.size(), out);
}

void PrintText(std::FILE* out, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length > 0) {
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<std::size_t>(length));
    WriteText(out, text);
  }
  va_end(again);
}
