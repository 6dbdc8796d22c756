// The whole `quenlar-cli convert LIST -o IMAGE` process against `cp LIST
// COPY` of the same file, in one run: the median wall time of each over
// alternating runs, their ratio, and the peak memory (maximum resident set)
// of the conversion. The image is written safely (flushed to disk before it
// replaces the old one), which cp does not do, so `convert LIST` without -o
// is timed as well (the conversion alone), and a copy flushed to disk as the
// image is (dd conv=fsync) stands beside cp. The list is the largest the
// loader takes: 15000 records in random order, each text 80 bytes as the
// image stores it.
//
//   cli_convert_bench [QUENLAR_CLI] [RUNS]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "child_run.h"
#include "support/temp_file.h"

namespace {

// "Name:" + 31 two-byte GBK characters + LF + "Price:" + "12.50" + LF = 80 bytes.
std::string LargestList() {
  std::string name;
  for (int i = 0; i < 31; ++i) name += "\xC9\xCC";  // one GBK character
  std::string file = "Code\tName\tPrice\r\n";
  std::vector<std::uint64_t> codes(15000);
  for (std::size_t k = 0; k < codes.size(); ++k) codes[k] = 6900000000000ULL + k * 7919;
  std::shuffle(codes.begin(), codes.end(), std::mt19937(1));
  for (std::uint64_t code : codes) file += std::to_string(code) + "\t" + name + "\t12.50\r\n";
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cli = argc > 1 ? argv[1] : QUENLAR_CLI_PATH;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 41;
  TempFolder folder;
  const std::string list = folder.Write("list.txt", LargestList());
  const std::string copy = folder.PathOf("copy.txt"), image = folder.PathOf("image.bin");
  const std::string flushed = folder.PathOf("flushed.txt");

  std::vector<double> copyMs, flushedMs, convertMs, checkMs;
  long peakKb = 0;
  for (int i = 0; i < runs; ++i) {
    const Run c = Spawn({"/bin/cp", list, copy});
    const Run f = Spawn({"/bin/dd", "if=" + list, "of=" + flushed, "bs=1M", "conv=fsync", "status=none"});
    const Run q = Spawn({cli, "convert", list, "-o", image});
    const Run v = Spawn({cli, "convert", list});
    if (c.status != 0 || f.status != 0 || q.status != 0 || v.status != 0) {
      std::fprintf(stderr, "cli_convert_bench: a run failed (cp %d, dd %d, convert %d, %d)\n", c.status, f.status,
                   q.status, v.status);
      return 1;
    }
    copyMs.push_back(c.ms);
    flushedMs.push_back(f.ms);
    convertMs.push_back(q.ms);
    checkMs.push_back(v.ms);
    peakKb = std::max({peakKb, q.maxRssKb, v.maxRssKb});
  }
  const double cp = Median(copyMs), dd = Median(flushedMs), convert = Median(convertMs), check = Median(checkMs);
  std::printf("list: 15000 records, 80-byte texts, %zu bytes; %d runs each\n",
              static_cast<std::size_t>(LargestList().size()), runs);
  std::printf("cp:      median %.2f ms\n", cp);
  std::printf("dd conv=fsync: median %.2f ms  (the copy flushed to disk)\n", dd);
  std::printf(
      "convert -o: median %.2f ms  (%.2fx cp, goal <= 2.5x; %.2fx the flushed copy; the image flushed to disk)\n",
      convert, convert / cp, convert / dd);
  std::printf("convert without -o: median %.2f ms  (%.2fx cp)\n", check, check / cp);
  std::printf("convert: peak memory %.2f MB (goal <= 8 MB)\n", static_cast<double>(peakKb) / 1024.0);
  return 0;
}
