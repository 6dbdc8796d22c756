#pragma once
// The scanner's texts are GBK bytes; a terminal wants UTF-8.
#include <string>
#include <string_view>

// Bytes that are not valid GBK come out as U+FFFD, so a text cut in the middle
// of a character still shows.
std::string GbkToUtf8(std::string_view gbk);
// For barcodes typed on the command line. Returns false when a character has
// no GBK form.
bool Utf8ToGbk(std::string_view utf8, std::string& gbk);
