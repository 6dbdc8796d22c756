#include "loader/flash/download.h"

#include <algorithm>
#include <cstring>

#include "format/flash_database.h"
#include "format/scanner_protocol.h"
#include "link/messages.h"
#include "loader/flash/connect_scanner.h"
#include "loader/flash/flash_commands.h"
#include "loader/flash/flash_layout.h"
#include "loader/flash/image_buffer.h"

namespace {

// The data length D from the header's length field. The converter always
// writes a sound one; a field that is not is cut to what the buffer holds.
std::size_t ImageDataLength(const std::uint8_t* image) {
  const std::uint32_t length = ReadLe32(image);
  if (length < IMAGE_HEADER_SIZE - 8) return 0;
  return std::min<std::size_t>(length - (IMAGE_HEADER_SIZE - 8), IMAGE_BUFFER_SIZE - IMAGE_HEADER_SIZE);
}

enum class SectorState { Same, Differs, TimedOut };

// One download: the image, where it goes, and the percentage so far.
class Download {
 public:
  Download(ScannerLink& link, const std::uint8_t* image, const JobDevice& device)
      : link_(link),
        device_(device),
        data_(image + IMAGE_HEADER_SIZE),
        dataLength_(ImageDataLength(image)),
        flashAddress_(ReadLe32(image + 12)),
        progressStep_(static_cast<unsigned>(dataLength_ / 100)) {}

  std::size_t DataLength() const { return dataLength_; }

  // Writes and verifies every block; with `update`, only in the sectors that
  // do not hold the image already. Returns false after reporting why.
  bool WriteAndVerify(bool update) {
    const std::size_t sectors = SCANNER.SectorsFor(dataLength_);
    std::uint8_t readBack[BLOCK_SIZE];
    for (std::size_t sector = 0; sector < sectors; ++sector) {
      const std::size_t sectorStart = sector * FLASH_SECTOR_SIZE;
      if (update) {
        const SectorState state = CompareSector(sectorStart);
        if (state == SectorState::TimedOut) return false;
        if (state == SectorState::Same) continue;
      }
      if (EraseSector(link_, device_, flashAddress_ + sectorStart) == FlashCommandResult::TimedOut) return false;
      for (std::size_t block = 0; block < BLOCKS_PER_SECTOR; ++block) {
        const std::size_t x = sectorStart + block * BLOCK_SIZE;
        const std::size_t n = BlockBytes(sectorStart, block, dataLength_);
        if (n == 0) return true;
        if (WriteBlock(link_, device_, n, flashAddress_ + x, data_ + x) == FlashCommandResult::TimedOut) return false;
        // A read-back that failed at once leaves zeros behind; those prove
        // nothing, even where the image holds zeros too.
        const FlashCommandResult read = ReadBlock(link_, device_, n, flashAddress_ + x, readBack);
        if (read == FlashCommandResult::TimedOut) return false;
        if (read != FlashCommandResult::Completed || std::memcmp(readBack, data_ + x, n) != 0) {
          const std::size_t at = read != FlashCommandResult::Completed
                                     ? 0
                                     : static_cast<std::size_t>(std::mismatch(readBack, readBack + n, data_ + x).first -
                                                                readBack);
          // Nothing came back at all: the scanner left the bus, its flash is not to blame.
          const bool nothingRead = read != FlashCommandResult::Completed;
          link_.Report().Fail(nothingRead ? KEYWORD_SCANNER_GONE : KEYWORD_VERIFY_FAILED, MSG_VERIFY_FAILED);
          link_.Report().VerifyAddress(static_cast<std::uint32_t>(flashAddress_ + x + at), nothingRead);
          return false;
        }
        CountProgress(block);
        if (x + n >= dataLength_) return true;
      }
    }
    return true;
  }

 private:
  // Counts one block into the percentage: at most one step per block. A
  // 52-byte block counts 53 and a sector's last block 40; the steps the label
  // shows follow from these weights.
  void CountProgress(std::size_t block) {
    progressBytes_ += block < BLOCKS_PER_SECTOR - 1 ? 53 : 40;
    if (progressBytes_ >= progressStep_) {
      progressBytes_ -= progressStep_;
      progressPercent_ = std::min(progressPercent_ + 1, 100u);
      link_.Report().Progress(static_cast<int>(progressPercent_));
    }
  }

  // For an update: reads the sector's blocks up to the data's end and
  // compares them with the image, stopping at the first that differs. A
  // sector that holds the image already counts its blocks into the progress.
  SectorState CompareSector(std::size_t sectorStart) {
    std::uint8_t readBack[BLOCK_SIZE];
    std::size_t blocks = 0;
    for (std::size_t n; blocks < BLOCKS_PER_SECTOR && (n = BlockBytes(sectorStart, blocks, dataLength_)) > 0;
         ++blocks) {
      const std::size_t x = sectorStart + blocks * BLOCK_SIZE;
      const FlashCommandResult read = ReadBlock(link_, device_, n, flashAddress_ + x, readBack);
      if (read == FlashCommandResult::TimedOut) return SectorState::TimedOut;
      if (read != FlashCommandResult::Completed || std::memcmp(readBack, data_ + x, n) != 0)
        return SectorState::Differs;
    }
    for (std::size_t block = 0; block < blocks; ++block) CountProgress(block);
    return SectorState::Same;
  }

  ScannerLink& link_;
  const JobDevice& device_;
  const std::uint8_t* data_;
  std::size_t dataLength_;
  std::uint32_t flashAddress_;
  unsigned progressStep_;
  unsigned progressBytes_ = 0;
  unsigned progressPercent_ = 0;
};

}  // namespace

JobResult DownloadImage(ScannerLink& link, const std::uint8_t* image, DownloadMode how, ScannerMode& endedIn) {
  JobReport& report = link.Report();
  link.Out().fill(0);
  report.Log(MSG_LOAD_STARTED);
  const std::optional<ScannerMode> mode = ConnectScanner(link);
  if (!mode) return report.Failed(KEYWORD_FAILED);
  report.Progress(0);
  {
    JobDevice device(link);
    if (!device.IsOpen()) {
      link.ReportOpenFailure(MSG_NO_DEVICE, Shown::Log);
      return report.Failed(KEYWORD_FAILED);
    }
    Download download(link, image, device);
    if (!download.WriteAndVerify(how == DownloadMode::Update)) return report.Failed(KEYWORD_FAILED);

    const FlashCommandResult finish = *mode == ScannerMode::Direct ? FinishDirect(link, device, 1)
                                                                   : FinishLoading(link, device);
    // With no data there was nothing to read back, so the finishing exchange
    // is the only sign that a scanner took the (empty) database.
    if (download.DataLength() == 0 && finish != FlashCommandResult::Completed) {
      report.Fail(KEYWORD_VERIFY_FAILED, MSG_VERIFY_FAILED);
      return report.Failed(KEYWORD_FAILED);
    }
  }
  report.Progress(100);
  report.Log(MSG_LOADED);
  endedIn = *mode;
  return JobResult::Done();
}
