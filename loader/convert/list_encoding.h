#pragma once
// The encoding step in front of the list reader: the scanner stores GBK, so
// a list saved as UTF-8 or UTF-16 is converted to GBK first, and every rule
// of the list applies to that GBK form. A GBK list passes through untouched.
#include <string>
#include <string_view>

// What the user asks for; Auto decides by the bytes.
enum class ListEncoding { Auto, Gbk, Utf8, Utf16 };

// The text with A-Z as a-z: names of encodings and files, which are ASCII.
std::string AsciiLowerCase(std::string_view text);

// Parses "auto", "gbk", "utf-8", "utf-16" (any case; "utf8", "utf16" too).
inline constexpr std::string_view LIST_ENCODING_NAMES[] = {"auto", "gbk", "utf-8", "utf-16"};
bool ParseListEncoding(std::string_view name, ListEncoding& encoding);

// Auto reads a list as GBK unless it starts with a UTF-8 or UTF-16 (LE or BE)
// byte-order mark, or is valid UTF-8 as a whole and holds at least one three-
// or four-byte sequence: short GBK texts can be valid two-byte UTF-8 by
// chance, Chinese in UTF-8 takes three bytes a character.
//
// Returns false with the message when the bytes are not what they claim or
// a character has no GBK form (with its line in the file and the character
// shown). On success `readAs` is nullptr for GBK (use `file` as it is), or
// the name of the encoding that was read, with the GBK form in `gbk`.
bool ListToGbk(std::string_view file, ListEncoding asked, std::string& gbk, const char*& readAs, std::string& message);
