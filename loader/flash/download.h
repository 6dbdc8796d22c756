#pragma once
// Writing the built image into the scanner's flash, sector by sector, with
// every block read back and compared.
#include <cstdint>
#include <optional>

enum class DownloadResult {
  LoadingMode,  // written and verified; the scanner is in loading mode
  DirectMode,   // written and verified; the scanner is in direct mode
  Failed,       // the reason has been logged
};

extern std::uint32_t g_flashAddress;
extern unsigned g_progressStep;
extern unsigned g_progressBytes;
extern unsigned g_progressPercent;

// The flash address where the last download's read-back differed from the
// image (or could not be read), set before "校验失败!" is logged.
extern std::optional<std::uint32_t> g_readBackFailedAt;
// Set with it when nothing came back at all (the read failed at once): the
// scanner left the bus, its flash is not to blame.
extern bool g_readBackNothingRead;

enum class DownloadMode {
  Full,    // every sector erased, written and read back
  Update,  // each sector read first; only those that differ are rewritten
};

// Reads g_imageBuffer; logs its steps and sets label 1014.
DownloadResult DownloadImage(DownloadMode how = DownloadMode::Full);

// "0%", "37%", "100%": the progress label's texts.
void SetProgressLabel(unsigned percent);
