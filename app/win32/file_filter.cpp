#include "app/win32/file_filter.h"

#include "format/text_encoding.h"

std::wstring OpenFileFilter(std::string_view barSeparated) {
  std::wstring filter = WideFromUtf8(barSeparated);
  for (wchar_t& c : filter)
    if (c == L'|') c = L'\0';
  // The form ends in "||"; a list that does not still gets its two NULs.
  while (filter.size() < 2 || filter[filter.size() - 1] != L'\0' || filter[filter.size() - 2] != L'\0')
    filter.push_back(L'\0');
  return filter;
}
