#pragma once
#include <cstdint>

#include "format/flash_database.h"

// The loader's flash image: the converter builds it, the download reads it.
extern std::uint8_t g_imageBuffer[IMAGE_BUFFER_SIZE];
