#include "loader/flash/read_back.h"

#include <algorithm>

#include "format/flash_database.h"
#include "format/scanner_protocol.h"
#include "link/job_window.h"
#include "link/messages.h"
#include "loader/flash/connect_scanner.h"
#include "loader/flash/download.h"

FlashBlock BlockAt(std::size_t at) {
  const std::size_t sector = at - at % FLASH_SECTOR_SIZE;
  const std::size_t block = std::min((at - sector) / BLOCK_SIZE, BLOCKS_PER_SECTOR - 1);
  return {sector + block * BLOCK_SIZE, block < BLOCKS_PER_SECTOR - 1 ? BLOCK_SIZE : LAST_BLOCK_SIZE};
}

FlashCommandResult ReadDataArea(const JobDevice& device, std::size_t from, std::size_t to,
                                std::vector<std::uint8_t>& data) {
  if (data.size() < to) data.resize(to, 0xFF);
  for (std::size_t at = from < to ? BlockAt(from).offset : to; at < to;) {
    const FlashBlock block = BlockAt(at);
    const std::size_t n = std::min(block.size, to - block.offset);
    const FlashCommandResult read = ReadBlock(device.handle(), device.event(), n, DATA_AREA_ADDRESS + block.offset,
                                              data.data() + block.offset);
    if (read != FlashCommandResult::Completed) return read;
    at = block.offset + block.size;
  }
  return FlashCommandResult::Completed;
}

namespace {

constexpr std::size_t ENTRY_OFFSET = BARCODE_FIELD_SIZE;  // the BE32 offset behind the barcode

bool ReadOrLog(const JobDevice& device, std::size_t from, std::size_t to, std::vector<std::uint8_t>& data) {
  const FlashCommandResult read = ReadDataArea(device, from, to, data);
  if (read == FlashCommandResult::Completed) return true;
  if (read != FlashCommandResult::TimedOut) MainWindow().AppendLog(MSG_READ_FAILED);
  return false;
}

// The job's start, as a load's: the scanner found (switched into loading
// mode when it is in normal mode) and opened; then `job` on it.
template <typename Job>
ReadBackResult OnScanner(Job job) {
  MainWindow().AppendLog(MSG_SEARCHING);
  if (ConnectScanner() == FIND_NONE) return ReadBackResult::Failed;
  JobDevice device;
  if (!device.IsOpen()) {
    ReportOpenFailure(MSG_NO_DEVICE, false);
    return ReadBackResult::Failed;
  }
  SetProgressLabel(0);
  return job(device);
}

ReadBackResult ReadDatabase(const JobDevice& device, std::vector<std::uint8_t>& data) {
  // The group size, the group index and the first record's entry: that
  // entry's text offset says how many records there are.
  std::size_t end = DATA_RECORD_INDEX + INDEX_ENTRY_SIZE;
  if (!ReadOrLog(device, 0, end, data)) return ReadBackResult::Failed;
  std::size_t records = 0;
  if (data[DATA_GROUP_SIZE] != 0) {
    const std::size_t firstText = ReadBe32(&data[DATA_RECORD_INDEX + ENTRY_OFFSET]);
    if (firstText <= DATA_RECORD_INDEX || (firstText - DATA_RECORD_INDEX) % INDEX_ENTRY_SIZE != 0)
      return ReadBackResult::NoDatabase;
    records = (firstText - DATA_RECORD_INDEX) / INDEX_ENTRY_SIZE;
    if (records > MAX_RECORDS) return ReadBackResult::NoDatabase;
  }
  const std::size_t indexEnd = DATA_RECORD_INDEX + INDEX_ENTRY_SIZE * records;
  if (!ReadOrLog(device, end, indexEnd, data)) return ReadBackResult::Failed;
  end = std::max(end, indexEnd);
  SetProgressLabel(records ? 10 : 100);
  std::size_t dataLength = indexEnd;
  if (records > 0) {
    // The texts follow each other; the last record's text ends the database.
    const std::size_t lastText = ReadBe32(&data[indexEnd - INDEX_ENTRY_SIZE + ENTRY_OFFSET]);
    if (lastText < indexEnd || lastText >= IMAGE_BUFFER_SIZE - IMAGE_HEADER_SIZE) return ReadBackResult::NoDatabase;
    if (!ReadOrLog(device, end, lastText + 1, data)) return ReadBackResult::Failed;
    end = std::max(end, lastText + 1);
    dataLength = lastText + 1 + data[lastText];
    if (dataLength > IMAGE_BUFFER_SIZE - IMAGE_HEADER_SIZE) return ReadBackResult::NoDatabase;
    if (!ReadOrLog(device, end, dataLength, data)) return ReadBackResult::Failed;
  }
  data.resize(dataLength);
  DatabaseSummary summary;
  std::string problem;
  if (!CheckDatabase(data.data(), data.size(), summary, problem) || summary.dataLength != dataLength)
    return ReadBackResult::NoDatabase;
  SetProgressLabel(100);
  return ReadBackResult::Done;
}

ReadBackResult CompareData(const JobDevice& device, const std::uint8_t* expected, std::size_t length,
                           std::size_t& differsAt) {
  std::vector<std::uint8_t> data;
  unsigned shown = 0;
  for (std::size_t at = 0; at < length;) {
    const FlashBlock block = BlockAt(at);
    const std::size_t to = std::min(block.offset + block.size, length);
    if (!ReadOrLog(device, block.offset, to, data)) return ReadBackResult::Failed;
    const auto first = std::mismatch(data.begin() + static_cast<std::ptrdiff_t>(block.offset),
                                     data.begin() + static_cast<std::ptrdiff_t>(to), expected + block.offset);
    if (first.first != data.begin() + static_cast<std::ptrdiff_t>(to)) {
      differsAt = static_cast<std::size_t>(first.first - data.begin());
      return ReadBackResult::Done;
    }
    at = to;
    const unsigned percent = static_cast<unsigned>(at * 100 / length);
    if (percent != shown) SetProgressLabel(shown = percent);
  }
  SetProgressLabel(100);
  return ReadBackResult::Done;
}

}  // namespace

ReadBackResult ReadLoadedDatabase(std::vector<std::uint8_t>& data) {
  data.clear();
  return OnScanner([&data](const JobDevice& device) { return ReadDatabase(device, data); });
}

ReadBackResult CompareLoadedData(const std::uint8_t* expected, std::size_t length, std::size_t& differsAt) {
  differsAt = length;
  return OnScanner([&](const JobDevice& device) { return CompareData(device, expected, length, differsAt); });
}
