/*
 * Reads the data area back from the flash, either to recover the loaded database or to compare it
 * with expected bytes. Both jobs connect and open the scanner through one common start, then read
 * in the block layout of a load. The database read works in stages, since each stage yields the
 * offset where the next one ends; one vector grows along with them. Every offset taken from the
 * flash is bounded before it is used, and a full check closes the read.
 */
#include "loader/flash/read_back.h"

#include <algorithm>

#include "format/flash_database.h"
#include "format/scanner_protocol.h"
#include "link/messages.h"
#include "loader/flash/connect_scanner.h"
#include "loader/flash/flash_layout.h"

FlashCommandResult ReadDataArea(ScannerLink& link, const JobDevice& device, std::size_t from, std::size_t to,
                                std::vector<std::uint8_t>& data) {
  // The vector only grows here, so callers can fetch one range after another into it without
  // losing what they have.
  if (data.size() < to) data.resize(to, 0xFF);
  // An offset of 60 starts the read at 52, its block's start. An empty range reads nothing.
  for (std::size_t at = from < to ? BlockAt(from).offset : to; at < to;) {
    const FlashBlock block = BlockAt(at);
    // The last block is cut at the end of the range, so the copy stays inside the vector: with an
    // end of 70, the block at 52 is read for 18 bytes.
    const std::size_t n = std::min(block.size, to - block.offset);
    const FlashCommandResult read = ReadBlock(link, device, n, DATA_AREA_ADDRESS + block.offset,
                                              data.data() + block.offset);
    if (read != FlashCommandResult::Completed) return read;
    at = block.offset + block.size;
  }
  return FlashCommandResult::Completed;
}

namespace {

constexpr std::size_t ENTRY_OFFSET = BARCODE_FIELD_SIZE;  // the BE32 offset behind the barcode

bool ReadOrLog(ScannerLink& link, const JobDevice& device, std::size_t from, std::size_t to,
               std::vector<std::uint8_t>& data) {
  const FlashCommandResult read = ReadDataArea(link, device, from, to, data);
  if (read == FlashCommandResult::Completed) return true;
  // A time-out has had its text from the exchange; a second one here would report it twice.
  if (read != FlashCommandResult::TimedOut) link.Report().Fail(KEYWORD_READ_FAILED, MSG_READ_FAILED);
  return false;
}

// The job's start, as a load's: the scanner found (switched into loading
// mode when it is in normal mode) and opened; then `job` on it.
template <typename Job>
JobResult OnScanner(ScannerLink& link, Job job) {
  JobReport& report = link.Report();
  report.Log(MSG_SEARCHING);
  if (!ConnectScanner(link)) return report.Failed(KEYWORD_FAILED);
  JobDevice device(link);
  if (!device.IsOpen()) {
    link.ReportOpenFailure(MSG_NO_DEVICE, Shown::Log);
    return report.Failed(KEYWORD_FAILED);
  }
  report.Progress(0);
  return job(device);
}

JobResult NoDatabase() { return {KEYWORD_NO_DATABASE}; }

JobResult ReadDatabase(ScannerLink& link, const JobDevice& device, std::vector<std::uint8_t>& data) {
  JobReport& report = link.Report();
  // The group size, the group index and the first record's entry: that
  // entry's text offset says how many records there are.
  std::size_t end = DATA_RECORD_INDEX + INDEX_ENTRY_SIZE;
  if (!ReadOrLog(link, device, 0, end, data)) return report.Failed(KEYWORD_FAILED);
  std::size_t records = 0;
  // A group size of zero counts as an empty database: no records, and no texts to look for.
  if (data[DATA_GROUP_SIZE] != 0) {
    const std::size_t firstText = ReadBe32(&data[DATA_RECORD_INDEX + ENTRY_OFFSET]);
    // The texts begin right behind the record index, so the first text's offset gives the index's
    // length. Three entries past the index start means three records; an offset that is not a
    // whole number of entries away cannot be one.
    if (firstText <= DATA_RECORD_INDEX || (firstText - DATA_RECORD_INDEX) % INDEX_ENTRY_SIZE != 0) return NoDatabase();
    records = (firstText - DATA_RECORD_INDEX) / INDEX_ENTRY_SIZE;
    if (records > MAX_RECORDS) return NoDatabase();
  }
  const std::size_t indexEnd = DATA_RECORD_INDEX + INDEX_ENTRY_SIZE * records;
  // The first read already took one entry, so with no record or just one this range is empty and
  // nothing is sent.
  if (!ReadOrLog(link, device, end, indexEnd, data)) return report.Failed(KEYWORD_FAILED);
  end = std::max(end, indexEnd);
  report.Progress(records ? 10 : 100);
  std::size_t dataLength = indexEnd;
  if (records > 0) {
    // The texts follow each other; the last record's text ends the database.
    const std::size_t lastText = ReadBe32(&data[indexEnd - INDEX_ENTRY_SIZE + ENTRY_OFFSET]);
    // This bounds the reads below: the last text must lie behind the index and inside the room an
    // image has for data.
    if (lastText < indexEnd || lastText >= IMAGE_BUFFER_SIZE - IMAGE_HEADER_SIZE) return NoDatabase();
    if (!ReadOrLog(link, device, end, lastText + 1, data)) return report.Failed(KEYWORD_FAILED);
    end = std::max(end, lastText + 1);
    // A text starts with its length byte, which had to be read before the end was known. At offset
    // 1000 with a length of 20, the data ends at 1021.
    dataLength = lastText + 1 + data[lastText];
    if (dataLength > IMAGE_BUFFER_SIZE - IMAGE_HEADER_SIZE) return NoDatabase();
    if (!ReadOrLog(link, device, end, dataLength, data)) return report.Failed(KEYWORD_FAILED);
  }
  // With no records this shortens the vector, as the first read went one entry past the index
  // start.
  data.resize(dataLength);
  DatabaseSummary summary;
  std::string problem;
  // A few plausible offsets do not make a database, so the whole structure must pass and arrive at
  // the same length.
  if (!CheckDatabase(data.data(), data.size(), summary, problem) || summary.dataLength != dataLength)
    return NoDatabase();
  report.Progress(100);
  return JobResult::Done();
}

JobResult CompareData(ScannerLink& link, const JobDevice& device, const std::uint8_t* expected, std::size_t length,
                      std::size_t& differsAt) {
  JobReport& report = link.Report();
  std::vector<std::uint8_t> data;
  unsigned shown = 0;
  for (std::size_t at = 0; at < length;) {
    const FlashBlock block = BlockAt(at);
    const std::size_t to = std::min(block.offset + block.size, length);
    if (!ReadOrLog(link, device, block.offset, to, data)) return report.Failed(KEYWORD_FAILED);
    const auto first = std::mismatch(data.begin() + static_cast<std::ptrdiff_t>(block.offset),
                                     data.begin() + static_cast<std::ptrdiff_t>(to), expected + block.offset);
    if (first.first != data.begin() + static_cast<std::ptrdiff_t>(to)) {
      // A difference is a result and not a failure: the job is done, and the offset tells the
      // caller.
      differsAt = static_cast<std::size_t>(first.first - data.begin());
      return JobResult::Done();
    }
    at = to;
    const unsigned percent = static_cast<unsigned>(at * 100 / length);
    // Only a changed percentage is sent. Of 20000 bytes, the blocks ending at 52, 104 and 156
    // still give 0, the one ending at 208 gives 1.
    if (percent != shown) report.Progress(static_cast<int>(shown = percent));
  }
  report.Progress(100);
  return JobResult::Done();
}

}  // namespace

JobResult ReadLoadedDatabase(ScannerLink& link, std::vector<std::uint8_t>& data) {
  data.clear();
  return OnScanner(link, [&](const JobDevice& device) { return ReadDatabase(link, device, data); });
}

JobResult CompareLoadedData(ScannerLink& link, const std::uint8_t* expected, std::size_t length,
                            std::size_t& differsAt) {
  // Set before connecting, so a failed job leaves `length` here too; the job's result has to be
  // looked at first.
  differsAt = length;
  return OnScanner(link,
                   [&](const JobDevice& device) { return CompareData(link, device, expected, length, differsAt); });
}
