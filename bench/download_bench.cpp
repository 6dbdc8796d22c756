// The download against the virtual scanner: what the host adds to each
// exchange, and how close a realtime download with 1 ms answers comes to the
// time the answers alone take.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "link/scanner_link.h"
#include "loader/convert/barcode_list.h"
#include "loader/convert/flash_image.h"
#include "loader/flash/download.h"
#include "loader/flash/image_buffer.h"
#include "sim/virtual_scanner.h"

namespace {

// A report that counts the failures and drops everything else.
class QuietReport : public JobReport {
 public:
  int failures = 0;

 protected:
  void OnText(Shown, std::string_view) override {}
  void OnFailure(const char*, std::string_view, Shown) override { ++failures; }
  void OnProgress(int) override {}
  void OnStatus(JobStatus) override {}
};

ImageBuffer& Image() {
  static ImageBuffer image;
  return image;
}

// An image of `records` records with texts of `textBytes` bytes.
std::size_t BuildImage(std::size_t records, std::size_t textBytes) {
  BarcodeList list;
  for (std::size_t k = 0; k < records; ++k)
    list.AddWholeText(std::to_string(6900000000000ULL + k), std::string(textBytes, static_cast<char>('A' + k % 26)));
  std::memset(Image().data(), 0xFF, Image().size());
  BuildFlashImage(list, records, Image().data());
  return FlashImageEnd(list, records);
}

// One download into a scanner in loading mode; returns the exchanges made.
std::size_t Download(const char* options) {
  VirtualOptions parsed;
  std::string error;
  ParseVirtualOptions(options, parsed, error);
  VirtualScanner scanner(parsed);
  QuietReport report;
  JobResult result;
  {
    ScannerLink link(scanner, LOADER_PROFILE, report);
    ScannerMode endedIn;
    result = DownloadImage(link, Image().data(), DownloadMode::Full, endedIn);
  }
  if (!result.IsDone() || report.failures) std::abort();
  return scanner.OutputReports().size();
}

void BM_FullSizeDownload(benchmark::State& state) {
  const std::size_t end = BuildImage(15000, 115);  // close to 2 MB
  std::size_t exchanges = 0;
  for (auto _ : state) exchanges = Download("loading");
  state.counters["image_bytes"] = static_cast<double>(end);
  state.counters["exchanges"] = static_cast<double>(exchanges);
  state.counters["per_exchange"] = benchmark::Counter(
      static_cast<double>(exchanges), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FullSizeDownload)->Unit(benchmark::kMillisecond)->MinTime(3);

// Realtime, 1 ms per answer: the floor is one latency per exchange.
void BM_RealtimeDownload1ms(benchmark::State& state) {
  BuildImage(1000, 120);  // about 140 KB: some 5,600 exchanges
  std::size_t exchanges = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    exchanges = Download("loading,realtime,latency=1");
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double floor = static_cast<double>(exchanges) * 0.001;
  state.counters["exchanges"] = static_cast<double>(exchanges);
  state.counters["floor_s"] = floor;
  state.counters["wall_s"] = seconds;
  state.counters["over_floor_pct"] = 100.0 * (seconds - floor) / floor;
}
BENCHMARK(BM_RealtimeDownload1ms)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
