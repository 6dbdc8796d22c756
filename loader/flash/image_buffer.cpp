#include "loader/flash/image_buffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

std::uint8_t* Allocate() {
#ifdef __linux__
  // Each load fills the whole image first: as one huge page that costs one
  // page fault instead of 512, a good part of converting the largest list.
  void* bytes = std::aligned_alloc(IMAGE_BUFFER_SIZE, IMAGE_BUFFER_SIZE);
  if (!bytes) throw std::bad_alloc();
  ::madvise(bytes, IMAGE_BUFFER_SIZE, MADV_HUGEPAGE);
  return static_cast<std::uint8_t*>(bytes);
#else
  return new std::uint8_t[IMAGE_BUFFER_SIZE];
#endif
}

}  // namespace

void ImageBuffer::Free::operator()(std::uint8_t* bytes) const {
#ifdef __linux__
  std::free(bytes);
#else
  delete[] bytes;
#endif
}

ImageBuffer::ImageBuffer() : bytes_(Allocate()) { std::memset(bytes_.get(), 0xFF, IMAGE_BUFFER_SIZE); }
