#pragma once
// Texts are UTF-8 inside the programs; the W calls of the dialogs want UTF-16.
#include <string>
#include <string_view>

// Invalid UTF-8 becomes U+FFFD, so a text always shows.
std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);
