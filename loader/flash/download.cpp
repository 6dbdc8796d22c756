#include "loader/flash/download.h"

#include <algorithm>
#include <cstring>
#include <string>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "format/flash_database.h"
#include "format/scanner_protocol.h"
#include "link/hid_link.h"
#include "link/job_window.h"
#include "loader/resource.h"
#include "loader/flash/image_buffer.h"
#include "loader/flash/connect_scanner.h"
#include "loader/flash/flash_commands.h"
#include "link/messages.h"

#ifdef __linux__
// Each load fills the whole image first: as one huge page that costs one
// page fault instead of 512, a good part of converting the largest list.
alignas(IMAGE_BUFFER_SIZE) std::uint8_t g_imageBuffer[IMAGE_BUFFER_SIZE];
[[maybe_unused]] const int g_imageBufferAdvice = ::madvise(g_imageBuffer, sizeof g_imageBuffer, MADV_HUGEPAGE);
#else
std::uint8_t g_imageBuffer[IMAGE_BUFFER_SIZE];
#endif
std::uint32_t g_flashAddress = 0;
unsigned g_progressStep = 0;
unsigned g_progressBytes = 0;
unsigned g_progressPercent = 0;
std::optional<std::uint32_t> g_readBackFailedAt;
bool g_readBackNothingRead = false;

void SetProgressLabel(unsigned percent) {
  MainWindow().SetControlText(IDC_PROGRESS_LABEL, std::to_string(percent) + "%");
}

namespace {

void Log(const char* text) { MainWindow().AppendLog(text); }

// Counts one block into the percentage: at most one step per block. A
// 52-byte block counts 53 and a sector's last block 40; the steps the label
// shows follow from these weights.
void CountProgress(std::size_t block) {
  g_progressBytes += block < BLOCKS_PER_SECTOR - 1 ? 53 : 40;
  if (g_progressBytes >= g_progressStep) {
    g_progressBytes -= g_progressStep;
    g_progressPercent = std::min(g_progressPercent + 1, 100u);
    SetProgressLabel(g_progressPercent);
  }
}

// The data length D from the header's length field. The converter always
// writes a sound one; a field that is not is cut to what the buffer holds.
std::size_t DataLength() {
  const std::uint32_t length = ReadLe32(g_imageBuffer);
  if (length < IMAGE_HEADER_SIZE - 8) return 0;
  return std::min<std::size_t>(length - (IMAGE_HEADER_SIZE - 8), IMAGE_BUFFER_SIZE - IMAGE_HEADER_SIZE);
}

// The bytes of block `block` of the sector at `sectorStart` that hold data:
// none past the data's end.
std::size_t BlockBytes(std::size_t sectorStart, std::size_t block, std::size_t dataLength) {
  const std::size_t x = sectorStart + block * BLOCK_SIZE;
  if (x >= dataLength) return 0;
  const std::size_t size = block < BLOCKS_PER_SECTOR - 1 ? BLOCK_SIZE : LAST_BLOCK_SIZE;
  return std::min(size, dataLength - x);
}

enum class SectorState { Same, Differs, TimedOut };

// For an update: reads the sector's blocks up to the data's end and compares
// them with the image, stopping at the first that differs. A sector that
// holds the image already counts its blocks into the progress.
SectorState CompareSector(const JobDevice& device, std::size_t sectorStart, std::size_t dataLength) {
  const std::uint8_t* data = g_imageBuffer + IMAGE_HEADER_SIZE;
  std::uint8_t readBack[BLOCK_SIZE];
  std::size_t blocks = 0;
  for (std::size_t n; blocks < BLOCKS_PER_SECTOR && (n = BlockBytes(sectorStart, blocks, dataLength)) > 0; ++blocks) {
    const std::size_t x = sectorStart + blocks * BLOCK_SIZE;
    const FlashCommandResult read = ReadBlock(device.handle(), device.event(), n, g_flashAddress + x, readBack);
    if (read == FlashCommandResult::TimedOut) return SectorState::TimedOut;
    if (read != FlashCommandResult::Completed || std::memcmp(readBack, data + x, n) != 0) return SectorState::Differs;
  }
  for (std::size_t block = 0; block < blocks; ++block) CountProgress(block);
  return SectorState::Same;
}

// Writes and verifies every block; with `update`, only in the sectors that
// do not hold the image already. Returns false after logging why.
bool WriteAndVerify(const JobDevice& device, std::size_t dataLength, bool update) {
  const std::size_t sectors = (dataLength >> 12) + ((dataLength & 0xFFF) ? 1 : 0);
  const std::uint8_t* data = g_imageBuffer + IMAGE_HEADER_SIZE;
  std::uint8_t readBack[BLOCK_SIZE];
  for (std::size_t sector = 0; sector < sectors; ++sector) {
    const std::size_t sectorStart = sector * FLASH_SECTOR_SIZE;
    if (update) {
      const SectorState state = CompareSector(device, sectorStart, dataLength);
      if (state == SectorState::TimedOut) return false;
      if (state == SectorState::Same) continue;
    }
    if (EraseSector(device.handle(), device.event(), g_flashAddress + sectorStart) == FlashCommandResult::TimedOut)
      return false;
    for (std::size_t block = 0; block < BLOCKS_PER_SECTOR; ++block) {
      const std::size_t x = sectorStart + block * BLOCK_SIZE;
      if (x >= dataLength) return true;
      const std::size_t size = block < BLOCKS_PER_SECTOR - 1 ? BLOCK_SIZE : LAST_BLOCK_SIZE;
      const bool last = x + size > dataLength;
      const std::size_t n = last ? dataLength - x : size;
      if (WriteBlock(device.handle(), device.event(), n, g_flashAddress + x, data + x) == FlashCommandResult::TimedOut)
        return false;
      // A read-back that failed at once leaves zeros behind; those prove
      // nothing, even where the image holds zeros too.
      const FlashCommandResult read = ReadBlock(device.handle(), device.event(), n, g_flashAddress + x, readBack);
      if (read == FlashCommandResult::TimedOut) return false;
      if (read != FlashCommandResult::Completed || std::memcmp(readBack, data + x, n) != 0) {
        const std::size_t at = read != FlashCommandResult::Completed
                                   ? 0
                                   : static_cast<std::size_t>(std::mismatch(readBack, readBack + n, data + x).first -
                                                              readBack);
        g_readBackFailedAt = static_cast<std::uint32_t>(g_flashAddress + x + at);
        g_readBackNothingRead = read != FlashCommandResult::Completed;
        Log(MSG_VERIFY_FAILED);
        return false;
      }
      CountProgress(block);
      if (last) return true;
    }
  }
  return true;
}

}  // namespace

DownloadResult DownloadImage(DownloadMode how) {
  std::memset(g_outReport, 0, sizeof g_outReport);
  g_readBackFailedAt.reset();
  g_readBackNothingRead = false;
  Log(MSG_LOAD_STARTED);
  const std::uint8_t mode = ConnectScanner();
  if (mode == FIND_NONE) return DownloadResult::Failed;

  const std::size_t dataLength = DataLength();
  g_flashAddress = ReadLe32(g_imageBuffer + 12);
  g_progressStep = static_cast<unsigned>(dataLength / 100);
  g_progressBytes = 0;
  g_progressPercent = 0;
  SetProgressLabel(0);

  {
    JobDevice device;
    if (!device.IsOpen()) {
      ReportOpenFailure(MSG_NO_DEVICE, false);
      return DownloadResult::Failed;
    }
    if (!WriteAndVerify(device, dataLength, how == DownloadMode::Update)) return DownloadResult::Failed;

    const FlashCommandResult finish = mode == FIND_DIRECT ? FinishDirect(device.handle(), device.event(), 1)
                                                          : FinishLoading(device.handle(), device.event());
    // With no data there was nothing to read back, so the finishing exchange
    // is the only sign that a scanner took the (empty) database.
    if (dataLength == 0 && finish != FlashCommandResult::Completed) {
      Log(MSG_VERIFY_FAILED);
      return DownloadResult::Failed;
    }
  }
  SetProgressLabel(100);
  Log(MSG_LOADED);
  return mode == FIND_DIRECT ? DownloadResult::DirectMode : DownloadResult::LoadingMode;
}
