#pragma once
// The one place where texts change form. Inside the programs texts are UTF-8;
// the scanner stores GBK (code page 936); the Windows W calls take UTF-16.
// Every conversion goes through the system's converters: iconv on Linux,
// MultiByteToWideChar and WideCharToMultiByte on Windows.
#include <cstddef>
#include <string>
#include <string_view>

// Bytes that are not valid GBK come out as U+FFFD, so a text cut in the
// middle of a character still shows.
std::string GbkToUtf8(std::string_view gbk);

// False when a character has no GBK form (or the UTF-8 is not valid); then
// `badOffset`, when given, is the byte offset in `utf8` of the first such
// character.
bool Utf8ToGbk(std::string_view utf8, std::string& gbk, std::size_t* badOffset = nullptr);

// GB18030 (a superset of GBK whose four-byte sequences reach every code
// point) to UTF-8. False on bytes that are not GB18030, or where the system
// has no GB18030 converter.
bool Gb18030ToUtf8(std::string_view gb18030, std::string& utf8);

#ifdef _WIN32
// Invalid UTF-8 becomes U+FFFD, so a text always shows.
std::wstring WideFromUtf8(std::string_view utf8);
// False for text that is not valid UTF-8 (paths: a wrong one must not open
// another file).
bool WideFromUtf8(std::string_view utf8, std::wstring& wide);
std::string Utf8FromWide(std::wstring_view wide);
// The system's text for a Win32 error code, in the user's language, as one
// line of UTF-8; "Error N" where the system has none.
std::string SystemErrorText(unsigned long error);
#endif
