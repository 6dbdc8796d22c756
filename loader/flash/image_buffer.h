#pragma once
// The loader's flash image: the converter builds it, the download reads it.
// Each job has its own; several loads may read one that is built already.
#include <cstdint>
#include <memory>

#include "format/flash_database.h"

class ImageBuffer {
 public:
  ImageBuffer();  // IMAGE_BUFFER_SIZE bytes, all 0xFF
  std::uint8_t* data() { return bytes_.get(); }
  const std::uint8_t* data() const { return bytes_.get(); }
  static constexpr std::size_t size() { return IMAGE_BUFFER_SIZE; }

 private:
  struct Free {
    void operator()(std::uint8_t* bytes) const;
  };
  std::unique_ptr<std::uint8_t[], Free> bytes_;
};
