// The download against the virtual scanner: what the host adds to each
// exchange, and how close a realtime download with 1 ms answers comes to the
// time the answers alone take.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "link/hid_link.h"
#include "link/job_window.h"
#include "loader/convert/barcode_list.h"
#include "loader/convert/flash_image.h"
#include "loader/flash/download.h"
#include "sim/virtual_scanner.h"

namespace {

class QuietWindow : public JobWindow {
 public:
  void ShowMessage(std::string_view) override { ++messages; }
  void AppendLog(std::string_view) override {}
  void SetStatus(int) override {}
  void SetControlText(int, std::string_view) override {}
  std::string ControlText(int) override { return {}; }
  void EnableControl(int, bool) override {}
  int messages = 0;
};

// An image of `records` records with texts of `textBytes` bytes in g_imageBuffer.
std::size_t BuildImage(std::size_t records, std::size_t textBytes) {
  BarcodeList list;
  for (std::size_t k = 0; k < records; ++k)
    list.AddWholeText(std::to_string(6900000000000ULL + k), std::string(textBytes, static_cast<char>('A' + k % 26)));
  std::memset(g_imageBuffer, 0xFF, sizeof g_imageBuffer);
  BuildFlashImage(list, records);
  return FlashImageEnd(list, records);
}

// One download into a scanner in loading mode; returns the exchanges made.
std::size_t Download(const char* options) {
  VirtualOptions parsed;
  std::string error;
  ParseVirtualOptions(options, parsed, error);
  VirtualScanner scanner(parsed);
  QuietWindow window;
  hid::SetPlatform(&scanner);
  ResetLink(LOADER_PROFILE);
  SetMainWindow(&window);
  const DownloadResult result = DownloadImage();
  ShutDownLink();
  hid::SetPlatform(nullptr);
  SetMainWindow(nullptr);
  if (result != DownloadResult::LoadingMode || window.messages) std::abort();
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
