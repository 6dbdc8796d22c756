#pragma once
// Every text the command-line tools print goes out here, as UTF-8 on every
// platform. A Windows console gets it as UTF-16 through WriteConsoleW: the C
// runtime hands a console the UTF-8 bytes of a character one by one, and
// each shows as a character of its own ("æ" for the first byte of "有"). A
// file, a pipe or a terminal elsewhere gets the UTF-8 bytes as they are.
#include <cstdio>
#include <string_view>

#ifdef __MINGW32__
#define QUENLAR_PRINTF_FORMAT __attribute__((format(gnu_printf, 2, 3)))
#else
#define QUENLAR_PRINTF_FORMAT __attribute__((format(printf, 2, 3)))
#endif

void WriteText(std::FILE* out, std::string_view text);
// printf's formats, the result written by WriteText.
void PrintText(std::FILE* out, const char* format, ...) QUENLAR_PRINTF_FORMAT;
