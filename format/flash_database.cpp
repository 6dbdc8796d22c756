/*
 * Reads and checks the barcode database, both as a whole image file and as the bare data area
 * behind its header. CheckImage validates the header and the CRC, then hands the rest to
 * CheckDatabase, which walks the group index, the record index and the texts in that order, each
 * step relying on what the previous one proved. LookUpBarcode works on the data area alone and
 * does not need a prior check, so it repeats the bounds tests it depends on. All functions work on
 * the caller's buffer and keep no state between calls.
 */
#include "format/flash_database.h"

#include <cstdio>
#include <cstring>

#include "format/crc16.h"

std::uint32_t ReadLe32(const std::uint8_t* p) {
  // The top byte is widened to unsigned before the shift, because a value of 0x80 or more shifted
  // by 24 would not fit a signed int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint32_t ReadBe32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

namespace {

// One 17-byte index entry, decoded. Group and record entries share this layout: for a group the
// offset leads to a record entry, for a record to its text. The struct has padding in memory, so
// ReadEntry fills it field by field.
struct Entry {
  BarcodeField barcode;
  std::uint32_t offset;
};

Entry ReadEntry(const std::uint8_t* p) {
  Entry e;
  std::memcpy(e.barcode.data(), p, BARCODE_FIELD_SIZE);
  e.offset = ReadBe32(p + BARCODE_FIELD_SIZE);
  return e;
}

// The record count follows from where the texts start: right behind the
// record index, which has one entry per record.
bool RecordCount(const std::uint8_t* data, std::size_t size, std::size_t& records) {
  // The first entry must be readable before its offset can be used.
  if (size < DATA_RECORD_INDEX + INDEX_ENTRY_SIZE) return false;
  std::uint32_t firstText = ReadEntry(data + DATA_RECORD_INDEX).offset;
  if (firstText < DATA_RECORD_INDEX || (firstText - DATA_RECORD_INDEX) % INDEX_ENTRY_SIZE != 0) return false;
  // With three records the texts start at 1280 + 3 * 17 = 1331, and (1331 - 1280) / 17 gives 3
  // back.
  records = (firstText - DATA_RECORD_INDEX) / INDEX_ENTRY_SIZE;
  // Requiring firstText <= size puts the whole record index inside the data, so callers may read
  // any entry below `records`.
  return records > 0 && firstText <= size;
}

std::string Describe(const char* what, std::size_t index) { return std::string(what) + " " + std::to_string(index); }

// False with the problem when a byte of data[from, to) is not 0xFF.
bool Erased(const std::uint8_t* data, std::size_t from, std::size_t to, const char* what, std::size_t shownBase,
            std::string& problem) {
  for (std::size_t i = from; i < to; ++i)
    if (data[i] != 0xFF) {
      char at[64];
      std::snprintf(at, sizeof at, "byte 0x%zX is 0x%02X, not 0xFF: ", shownBase + i, data[i]);
      problem = at + std::string(what) + " must stay erased";
      return false;
    }
  return true;
}

}  // namespace

bool CheckDatabase(const std::uint8_t* data, std::size_t size, DatabaseSummary& s, std::string& problem,
                   std::size_t shownBase) {
  // The summary is filled as the checks proceed, so after a failure it may be partly set.
  s = {};
  if (size < DATA_RECORD_INDEX) {
    problem = "the data area is shorter than its indexes";
    return false;
  }
  s.groupSize = data[DATA_GROUP_SIZE];
  if (!Erased(data, 0, DATA_GROUP_SIZE, "the unused header bytes", shownBase, problem)) return false;
  constexpr std::size_t groupIndexEnd = DATA_GROUP_INDEX + GROUP_COUNT * INDEX_ENTRY_SIZE;
  // In the order of their offsets, so the first one named is the first in the file.
  const auto slotsAndGapErased = [&](std::size_t groups) {
    return Erased(data, DATA_GROUP_INDEX + groups * INDEX_ENTRY_SIZE, groupIndexEnd, "an unused group slot", shownBase,
                  problem) &&
           Erased(data, groupIndexEnd, DATA_RECORD_INDEX, "the gap before the record index", shownBase, problem);
  };
  if (s.groupSize == 0) {  // an empty database
    if (!slotsAndGapErased(0)) return false;
    s.dataLength = DATA_RECORD_INDEX;
    return true;
  }
  if (!RecordCount(data, size, s.records) || s.records > MAX_RECORDS) {
    problem = "the first record's text offset does not fit a record index";
    return false;
  }
  const std::size_t n = s.records;
  s.groups = n < GROUP_COUNT ? n : GROUP_COUNT;
  if (!slotsAndGapErased(s.groups)) return false;
  // The first r groups hold q + 1 records and the others q. For 130 records q = 2 and r = 2: two
  // groups of 3 and 62 groups of 2. Below 64 records q is 0, and each used group holds one record.
  const std::size_t q = n / GROUP_COUNT, r = n % GROUP_COUNT;
  if (s.groupSize != (r ? q + 1 : q)) {
    problem = "group size " + std::to_string(s.groupSize) + " does not match " + std::to_string(n) + " records";
    return false;
  }
  // Group entries: each names its first record and points at its entry.
  std::size_t record = 0;
  for (std::size_t g = 0; g < s.groups; ++g) {
    Entry group = ReadEntry(data + DATA_GROUP_INDEX + g * INDEX_ENTRY_SIZE);
    // `expected` stays inside the record index, since the group sizes add up to n; that makes the
    // memcmp below stay in bounds.
    std::size_t expected = DATA_RECORD_INDEX + record * INDEX_ENTRY_SIZE;
    if (group.offset != expected || std::memcmp(group.barcode.data(), data + expected, BARCODE_FIELD_SIZE) != 0) {
      problem = Describe("group index entry", g) + " does not point at its first record";
      return false;
    }
    record += (g < r) ? q + 1 : q;
  }
  // Record entries: ascending barcodes, texts back to back.
  std::size_t text = DATA_RECORD_INDEX + n * INDEX_ENTRY_SIZE;
  for (std::size_t k = 0; k < n; ++k) {
    Entry e = ReadEntry(data + DATA_RECORD_INDEX + k * INDEX_ENTRY_SIZE);
    if (k > 0) {
      Entry prev = ReadEntry(data + DATA_RECORD_INDEX + (k - 1) * INDEX_ENTRY_SIZE);
      // Equal barcodes fail too, so a barcode occurs at most once.
      if (CompareBarcodeFields(prev.barcode, e.barcode) >= 0) {
        problem = Describe("record", k) + " is not above the record before it";
        return false;
      }
    }
    // `text >= size` must be tested before the length byte at `text` is read.
    if (e.offset != text || text >= size) {
      problem = Describe("record", k) + " does not point at the end of the text before it";
      return false;
    }
    std::size_t m = data[text];
    if (m > MAX_TEXT_LENGTH || text + 1 + m > size) {
      problem = Describe("the text of record", k) + " is too long";
      return false;
    }
    // A text is one length byte and then its bytes: a 10-byte text at 1331 puts the next one at
    // 1342.
    text += 1 + m;
  }
  s.dataLength = text;
  return true;
}

bool CheckImage(const std::uint8_t* image, std::size_t size, ImageSummary& s, std::string& problem) {
  s = {};
  if (size < RECORD_INDEX_OFFSET) {
    problem = "the file is shorter than an empty image (" + std::to_string(RECORD_INDEX_OFFSET) + " bytes)";
    return false;
  }
  const std::uint32_t length = ReadLe32(image);
  // The length field leaves out the first 8 bytes, which are itself and the CRC field.
  s.imageEnd = static_cast<std::size_t>(length) + 8;
  if (length < IMAGE_HEADER_SIZE - 8 || s.imageEnd > size || s.imageEnd > IMAGE_BUFFER_SIZE) {
    problem = "the length field " + std::to_string(length) + " does not fit the file";
    return false;
  }
  static const std::uint8_t kFixed[28] = {0x00, 0x01, 0, 0, 0x00, 0x00, 0x12, 0x00, 1, 0, 0, 0, 0, 0,
                                          0,    0,    1, 0, 0,    0,    0,    0,    0, 0, 0, 0, 0, 0};
  if (std::memcmp(image + 8, kFixed, sizeof kFixed) != 0) {
    problem = "the fixed header fields (bytes 8 to 35) are not as the loader writes them";
    return false;
  }
  s.crc = CalcCrc16(image + 8, length);
  // The field is 32 bits wide and the CRC 16, so its upper two bytes must be zero.
  if (ReadLe32(image + 4) != s.crc) {
    problem = "the CRC field does not match the image";
    return false;
  }
  if (!CheckDatabase(image + IMAGE_HEADER_SIZE, s.imageEnd - IMAGE_HEADER_SIZE, s.database, problem, IMAGE_HEADER_SIZE))
    return false;
  // CheckDatabase accepts bytes after the last text; here they are refused.
  if (s.database.dataLength != s.imageEnd - IMAGE_HEADER_SIZE) {
    problem = "the length field does not end where the last text ends";
    return false;
  }
  return true;
}

std::optional<std::string> LookUpBarcode(const std::uint8_t* data, std::size_t size, const BarcodeField& barcode) {
  // Group size 0 marks an empty database. 0xFF is what erased bytes read as, and no valid database
  // has it: 15000 records give at most 235.
  if (size < DATA_RECORD_INDEX || data[DATA_GROUP_SIZE] == 0 || data[DATA_GROUP_SIZE] == 0xFF) return std::nullopt;
  std::size_t n = 0;
  if (!RecordCount(data, size, n) || n > MAX_RECORDS) return std::nullopt;
  const std::size_t groups = n < GROUP_COUNT ? n : GROUP_COUNT;
  auto group = [&](std::size_t g) { return ReadEntry(data + DATA_GROUP_INDEX + g * INDEX_ENTRY_SIZE); };

  // Last group whose first barcode is at or below the one sought.
  std::size_t lo = 0, hi = groups;
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    if (CompareBarcodeFields(group(mid).barcode, barcode) <= 0) lo = mid + 1;
    else hi = mid;
  }
  // The barcode sorts below the first group, so no record can match.
  if (lo == 0) return std::nullopt;
  const std::size_t g = lo - 1;
  const std::size_t indexEnd = DATA_RECORD_INDEX + n * INDEX_ENTRY_SIZE;
  std::size_t first = group(g).offset;
  std::size_t last = g + 1 < groups ? group(g + 1).offset : indexEnd;
  // Group offsets come from the data unverified. Both must fall on entry boundaries within the
  // record index, or the divisions below would yield wrong record numbers.
  if (first < DATA_RECORD_INDEX || last > indexEnd || first > last || (first - DATA_RECORD_INDEX) % INDEX_ENTRY_SIZE ||
      (last - DATA_RECORD_INDEX) % INDEX_ENTRY_SIZE)
    return std::nullopt;

  std::size_t a = (first - DATA_RECORD_INDEX) / INDEX_ENTRY_SIZE;
  std::size_t b = (last - DATA_RECORD_INDEX) / INDEX_ENTRY_SIZE;
  while (a < b) {
    std::size_t mid = (a + b) / 2;
    Entry e = ReadEntry(data + DATA_RECORD_INDEX + mid * INDEX_ENTRY_SIZE);
    int c = CompareBarcodeFields(e.barcode, barcode);
    if (c == 0) {
      if (e.offset >= size || e.offset + 1 + data[e.offset] > size) return std::nullopt;
      // A zero length byte gives an empty string, which is distinct from nullopt for a barcode
      // that was not found.
      return std::string(reinterpret_cast<const char*>(data + e.offset + 1), data[e.offset]);
    }
    if (c < 0) a = mid + 1;
    else b = mid;
  }
  return std::nullopt;
}
