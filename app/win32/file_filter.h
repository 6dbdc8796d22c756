#pragma once
// The file picker's filter as the Win32 dialogs take it: pairs of a display
// text and a pattern, each ended by NUL, the list ended by one more NUL.
#include <string>
#include <string_view>

// From the '|'-separated form ("(*.txt)|*.txt|...||"), UTF-8.
std::wstring OpenFileFilter(std::string_view barSeparated);
