// The whole conversion of the largest lists, beside the plain pairwise
// duplicate search and exchange sort, and beside just moving the bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "loader/convert/barcode_list.h"
#include "loader/convert/flash_image.h"
#include "loader/flash/image_buffer.h"
#include "loader/convert/list_file.h"
#include "support/reference_list_algorithms.h"
#include "support/temp_file.h"

namespace {

// 15000 records in random order; each text is `textBytes` long once its
// column title is in front (the file itself stays under 2 MB because the
// title is written once).
std::string LargestList(std::size_t textBytes) {
  const std::string title(textBytes - 10, 'N');  // "title:" + 8 value bytes + LF
  std::string file = "Code\t" + title.substr(0, title.size() - 1) + "\n";
  std::vector<std::uint64_t> codes(15000);
  for (std::size_t k = 0; k < codes.size(); ++k) codes[k] = 6900000000000ULL + k * 7919;
  std::shuffle(codes.begin(), codes.end(), std::mt19937(1));
  for (std::uint64_t code : codes) file += std::to_string(code) + "\t" + "12345678" + "\n";
  return file;
}

struct Fixture {
  explicit Fixture(std::size_t textBytes) : path(folder.Write("list.txt", LargestList(textBytes))) {}
  TempFolder folder;
  std::string path;
};

// The conversion as the load job runs it; `plain` swaps in the reference
// search and sort. Returns E (0 when the texts do not fit).
std::size_t Convert(const std::string& path, bool plain) {
  BarcodeList list;
  std::string message;
  const char* readAs = nullptr;
  if (!ReadBarcodeList(path, ListOptions{}, list, readAs, message)) return 0;
  DuplicatePair pair;
  if (plain ? ReferenceFindDuplicate(list, pair) : FindDuplicateBarcode(list, pair)) return 0;
  if (plain) ReferenceExchangeSort(list);
  else SortRecords(list);
  const std::size_t end = FlashImageEnd(list, list.RecordCount());
  if (end > IMAGE_BUFFER_SIZE) return 0;
  static ImageBuffer image;
  std::memset(image.data(), 0xFF, image.size());
  BuildFlashImage(list, list.RecordCount(), image.data());
  return end;
}

void Run(benchmark::State& state, std::size_t textBytes, bool plain) {
  Fixture fixture(textBytes);
  for (auto _ : state) benchmark::DoNotOptimize(Convert(fixture.path, plain));
  state.counters["records"] = 15000;
}

// Reading the file and filling and writing the image buffer once: the floor.
void BM_MoveBytesOnly(benchmark::State& state) {
  Fixture fixture(200);
  std::string bytes;
  ImageBuffer image;
  for (auto _ : state) {
    ReadListFile(fixture.path, bytes);
    std::memset(image.data(), 0xFF, image.size());
    std::memcpy(image.data(), bytes.data(), std::min(bytes.size(), image.size()));
    benchmark::DoNotOptimize(image.data()[bytes.size() / 2]);
  }
}

// 200-byte texts: 3.27 MB of image, so the run ends at the size check after
// the search and the sort, which is where the work is.
void BM_Convert15000x200(benchmark::State& s) { Run(s, 200, false); }
void BM_Convert15000x200_Plain(benchmark::State& s) { Run(s, 200, true); }
// 120-byte texts: the largest list that still fits, built completely.
void BM_Convert15000x120(benchmark::State& s) { Run(s, 120, false); }
void BM_Convert15000x120_Plain(benchmark::State& s) { Run(s, 120, true); }

BENCHMARK(BM_MoveBytesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert15000x200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert15000x200_Plain)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Convert15000x120)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert15000x120_Plain)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
