#pragma once
// One report as a line of a trace: its direction, then every byte in hex,
// "[out] BA 47 04 00 12 ...". The virtual scanner and the link both write it.
#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr char TRACE_OUT[] = "[out]";
inline constexpr char TRACE_IN[] = "[in]";

std::string TraceLine(const char* direction, const std::uint8_t* report, std::size_t length);
