#pragma once
#include <array>
#include <cstdint>
#include <string_view>

inline constexpr std::size_t BARCODE_FIELD_SIZE = 13;
inline constexpr std::uint8_t BARCODE_FILL = 0xFF;

// A barcode as the database stores it: its bytes, then 0xFF up to 13 bytes.
using BarcodeField = std::array<std::uint8_t, BARCODE_FIELD_SIZE>;

// Builds the field from up to 13 bytes of a barcode (more are cut off).
BarcodeField MakeBarcodeField(std::string_view barcode);

// Orders two fields as multibyte strings in code page 936: character by
// character, where a GBK lead byte (0x81..0xFE) and the byte after it form one
// character. For digits this is plain byte order, with the 0xFF fill last.
// Returns <0, 0 or >0.
int CompareBarcodeFields(const BarcodeField& a, const BarcodeField& b);

// The barcode's bytes without the fill, for showing it.
std::string_view BarcodeText(const BarcodeField& field);
