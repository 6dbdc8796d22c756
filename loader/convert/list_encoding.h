#pragma once
// The encoding step in front of the list reader: the scanner stores GBK, so
// a list saved as UTF-8, UTF-16 or GB18030 is converted to GBK first, and
// every rule of the list applies to that GBK form. A GBK list passes through
// untouched once every byte pair in it is known to be a GBK character.
#include <string>
#include <string_view>

// What the user asks for; Auto decides by the bytes.
enum class ListEncoding { Auto, Gbk, Gb18030, Utf8, Utf16 };

// The text with A-Z as a-z: names of encodings and files, which are ASCII.
std::string AsciiLowerCase(std::string_view text);

// Parses "auto", "gbk", "gb18030", "utf-8", "utf-16" (any case; "utf8",
// "utf16" too).
inline constexpr std::string_view LIST_ENCODING_NAMES[] = {"auto", "gbk", "gb18030", "utf-8", "utf-16"};
bool ParseListEncoding(std::string_view name, ListEncoding& encoding);

// The line (1-based) that a byte offset falls in, each LF, CR LF or CR
// ending one: the same in GBK and UTF-8, whose line ends are ASCII.
long long LineOfOffset(std::string_view text, std::size_t offset);

// Auto reads a list as GBK unless it starts with a UTF-8 or UTF-16 (LE or BE)
// byte-order mark, or is valid UTF-8 as a whole and holds a three- or
// four-byte sequence or at least 8 two-byte ones: a few GBK characters can
// be valid two-byte UTF-8 by chance, a GBK list of Chinese text hardly ever
// that long, and Chinese in UTF-8 takes three bytes a character. A U+FEFF
// past the start (some programs repeat the mark) is dropped.
//
// Returns false with the message when the bytes are not what they claim
// (for GBK: a byte pair that is no GBK character, such as a GB18030
// four-byte sequence) or a character has no GBK form (with its line in the
// file and the character or bytes shown). On success `readAs` is nullptr for
// GBK (use `file` as it is), or the name of the encoding that was read, with
// the GBK form in `gbk`.
bool ListToGbk(std::string_view file, ListEncoding asked, std::string& gbk, const char*& readAs, std::string& message);
