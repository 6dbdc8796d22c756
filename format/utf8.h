#pragma once
// Telling valid UTF-8 from other bytes, and UTF-16 into UTF-8, without the
// system: the rules are fixed by the standard, and the list reader must know
// where a bad sequence sits.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The bytes of the well-formed sequence at `at` (1 to 4), or 0 when none
// starts there (a stray continuation byte, an overlong form, a surrogate, a
// value above U+10FFFF, or a sequence cut by the end).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at);

// How many bytes from the start are valid UTF-8.
std::size_t ValidUtf8Prefix(std::string_view text);

// The code point of the well-formed sequence at `at`.
std::uint32_t Utf8CodePoint(std::string_view text, std::size_t at);

// Appends the UTF-8 form of UTF-16 code units (`bigEndian` byte order) in
// `bytes`. False on a lone surrogate or an odd byte count; `badOffset` is
// then the offset in `bytes` of the unit that is wrong.
bool Utf8FromUtf16(std::string_view bytes, bool bigEndian, std::string& utf8, std::size_t& badOffset);
