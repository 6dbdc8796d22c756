// Any bytes as inspect reads a file: as an image and as a flash's data
// area. The checks must never read past the end; whatever they call sound
// must hold, for every record of its index, the text that the lookup finds.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "format/flash_database.h"

namespace {

// Every record of a sound data area is found by its barcode, with the text
// its entry points at.
void CheckEveryRecordIsFound(const std::uint8_t* area, std::size_t size, const DatabaseSummary& summary) {
  for (std::size_t k = 0; k < summary.records; ++k) {
    const std::uint8_t* entry = area + DATA_RECORD_INDEX + k * INDEX_ENTRY_SIZE;
    BarcodeField barcode;
    for (std::size_t i = 0; i < BARCODE_FIELD_SIZE; ++i) barcode[i] = entry[i];
    const std::uint32_t offset = ReadBe32(entry + BARCODE_FIELD_SIZE);
    const auto text = LookUpBarcode(area, size, barcode);
    if (!text || offset >= size || text->size() != area[offset]) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Copies of just the input's size, so that any read past the end is caught.
  const std::vector<std::uint8_t> bytes(data, data + size);
  ImageSummary image;
  std::string problem;
  if (CheckImage(bytes.data(), bytes.size(), image, problem)) {
    if (image.imageEnd > bytes.size()) std::abort();
    CheckEveryRecordIsFound(bytes.data() + IMAGE_HEADER_SIZE, image.imageEnd - IMAGE_HEADER_SIZE, image.database);
  } else if (problem.empty()) {
    std::abort();
  }
  DatabaseSummary database;
  problem.clear();
  if (CheckDatabase(bytes.data(), bytes.size(), database, problem, DATA_AREA_ADDRESS)) {
    if (database.dataLength > bytes.size()) std::abort();
    CheckEveryRecordIsFound(bytes.data(), bytes.size(), database);
  } else if (problem.empty()) {
    std::abort();
  }
  return 0;
}
