/*
 * Finds the directory of a ZIP archive held in memory, lists its entries and gives out a part's
 * bytes in pieces, copied or inflated. Open must succeed before Find can give an entry, and Start
 * checks that entry against the archive before Read gives out data. Read keeps a running count and
 * CRC, which Finish compares with the declared values once the count is reached. The reader works
 * on a view of the archive's bytes, so these must stay in place until the last Read.
 */
#include "loader/convert/workbook/zip_archive.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace workbook {

namespace {

constexpr std::uint32_t LOCAL_HEADER = 0x04034b50;
constexpr std::uint32_t CENTRAL_HEADER = 0x02014b50;
constexpr std::uint32_t END_OF_DIRECTORY = 0x06054b50;
constexpr std::size_t LOCAL_HEADER_SIZE = 30;
constexpr std::size_t CENTRAL_HEADER_SIZE = 46;
constexpr std::size_t END_RECORD_SIZE = 22;
constexpr std::size_t MAX_COMMENT = 0xFFFF;
// A workbook has a few dozen parts; more is not one.
constexpr std::size_t MAX_ENTRIES = 10000;
constexpr std::uint16_t FLAG_ENCRYPTED = 0x0001;
constexpr std::uint16_t METHOD_STORED = 0;
constexpr std::uint16_t METHOD_DEFLATE = 8;

// Low byte first: the bytes 50 4B give 0x4B50. The casts keep a byte above 0x7F from turning
// negative. There is no bounds check, so callers make sure that at + 1 is inside.
std::uint16_t U16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
std::uint32_t U32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(U16(b, at)) | static_cast<std::uint32_t>(U16(b, at + 2)) << 16;
}

}  // namespace

ZipStatus ZipArchive::Open(std::string_view bytes) {
  bytes_ = bytes;
  entries_.clear();
  if (bytes.size() < END_RECORD_SIZE) return ZipStatus::NotZip;
  // The end record is the last thing in the file, followed only by its comment.
  std::size_t end = std::string_view::npos;
  // The comment's length is a 16-bit field, which limits how far back the record can lie. In a
  // file of 100000 bytes the search stops at 34443.
  const std::size_t lowest = bytes.size() > END_RECORD_SIZE + MAX_COMMENT ? bytes.size() - END_RECORD_SIZE - MAX_COMMENT
                                                                          : 0;
  // The test decrements after comparing, so the first offset tried is size - 22 and the last is
  // lowest, even when that is 0.
  for (std::size_t at = bytes.size() - END_RECORD_SIZE + 1; at-- > lowest;) {
    if (U32(bytes, at) == END_OF_DIRECTORY && at + END_RECORD_SIZE + U16(bytes, at + 20) <= bytes.size()) {
      end = at;
      break;
    }
  }
  if (end == std::string_view::npos) return ZipStatus::NotZip;
  const std::uint16_t disk = U16(bytes, end + 4), directoryDisk = U16(bytes, end + 6);
  const std::uint16_t count = U16(bytes, end + 10);
  const std::uint32_t directorySize = U32(bytes, end + 12), directoryAt = U32(bytes, end + 16);
  // All ones in these fields is the ZIP64 mark for a value kept in another record.
  if (count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryAt == 0xFFFFFFFF) return ZipStatus::Unsupported;
  if (disk != 0 || directoryDisk != 0) return ZipStatus::Unsupported;
  // Added in 64 bits, as 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32 and pass.
  if (static_cast<std::uint64_t>(directoryAt) + directorySize > end) return ZipStatus::Corrupt;
  if (count > MAX_ENTRIES) return ZipStatus::Unsupported;
  entries_.reserve(count);
  std::size_t at = directoryAt;
  const std::size_t directoryEnd = static_cast<std::size_t>(directoryAt) + directorySize;
  for (std::size_t i = 0; i < count; ++i) {
    // The bound comes first because U32 and the field reads below rely on it.
    if (at + CENTRAL_HEADER_SIZE > directoryEnd || U32(bytes, at) != CENTRAL_HEADER) return ZipStatus::Corrupt;
    ZipEntry entry;
    entry.flags = U16(bytes, at + 8);
    entry.method = U16(bytes, at + 10);
    entry.crc = U32(bytes, at + 16);
    entry.packedSize = U32(bytes, at + 20);
    entry.size = U32(bytes, at + 24);
    const std::size_t nameLength = U16(bytes, at + 28), extraLength = U16(bytes, at + 30),
                      commentLength = U16(bytes, at + 32);
    entry.headerOffset = U32(bytes, at + 42);
    if (entry.packedSize == 0xFFFFFFFF || entry.size == 0xFFFFFFFF || entry.headerOffset == 0xFFFFFFFF)
      return ZipStatus::Unsupported;
    const std::size_t next = at + CENTRAL_HEADER_SIZE + nameLength + extraLength + commentLength;
    if (next > directoryEnd) return ZipStatus::Corrupt;
    entry.name.assign(bytes.substr(at + CENTRAL_HEADER_SIZE, nameLength));
    entries_.push_back(std::move(entry));
    at = next;
  }
  return ZipStatus::Ok;
}

const ZipEntry* ZipArchive::Find(std::string_view name) const {
  // Names must match exactly, case included, and the first of two equal names wins. The pointer
  // holds only until the next Open, which clears the entries.
  for (const ZipEntry& entry : entries_)
    if (entry.name == name) return &entry;
  return nullptr;
}

struct ZipPartReader::Inflater {
  z_stream stream{};
  bool ready = false;
  // ready is set only after inflateInit2 succeeds, so inflateEnd sees only a stream that was set
  // up.
  ~Inflater() {
    if (ready) inflateEnd(&stream);
  }
};

// Defined here, where Inflater is complete, as the unique_ptr needs that to delete it.
ZipPartReader::ZipPartReader() = default;
ZipPartReader::~ZipPartReader() = default;

ZipStatus ZipPartReader::Start(const ZipArchive& archive, const ZipEntry& entry) {
  inflater_.reset();
  produced_ = 0;
  packedAt_ = 0;
  finished_ = false;
  crc_ = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
  expectedCrc_ = entry.crc;
  size_ = entry.size;
  // Stays Corrupt until every check has passed; the plain returns of status_ below rely on it, and
  // Read gives nothing meanwhile.
  status_ = ZipStatus::Corrupt;
  if (entry.flags & FLAG_ENCRYPTED) return status_ = ZipStatus::Encrypted;
  if (entry.method != METHOD_STORED && entry.method != METHOD_DEFLATE) return status_ = ZipStatus::Unsupported;
  if (entry.size > MAX_PART_SIZE) return status_ = ZipStatus::TooLarge;
  // A part packed into 10 bytes may declare 10000 at most. The max with 1 lets one with no packed
  // bytes declare up to 1000.
  if (entry.method == METHOD_DEFLATE && entry.size > MAX_PART_RATIO * std::max<std::uint64_t>(entry.packedSize, 1))
    return status_ = ZipStatus::TooLarge;
  if (entry.method == METHOD_STORED && entry.packedSize != entry.size) return status_;
  const std::string_view bytes = archive.Bytes();
  const std::uint64_t header = entry.headerOffset;
  if (header + LOCAL_HEADER_SIZE > bytes.size() || U32(bytes, header) != LOCAL_HEADER) return status_;
  // The lengths come from the local header, whose extra field may differ from the directory's. A
  // header at 0 with a 19-byte name and no extra field puts the data at 49.
  const std::uint64_t data = header + LOCAL_HEADER_SIZE + U16(bytes, header + 26) + U16(bytes, header + 28);
  if (data + entry.packedSize > bytes.size()) return status_;
  packed_ = bytes.substr(data, entry.packedSize);
  deflated_ = entry.method == METHOD_DEFLATE;
  if (deflated_) {
    inflater_ = std::make_unique<Inflater>();
    if (inflateInit2(&inflater_->stream, -MAX_WBITS) != Z_OK) return status_;  // raw deflate, as ZIP holds it
    inflater_->ready = true;
    inflater_->stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed_.data()));
    inflater_->stream.avail_in = static_cast<uInt>(packed_.size());
  }
  return status_ = ZipStatus::Ok;
}

ZipStatus ZipPartReader::Finish() {
  finished_ = true;
  if (produced_ != size_ || crc_ != expectedCrc_) status_ = ZipStatus::Corrupt;
  return status_;
}

std::size_t ZipPartReader::Read(char* out, std::size_t room) {
  if (status_ != ZipStatus::Ok || finished_) return 0;
  // Never more than the part declared: what it would give beyond is refused.
  room = static_cast<std::size_t>(std::min<std::uint64_t>(room, size_ - produced_));
  // zlib counts in uInt, which can be narrower than size_t.
  room = std::min<std::size_t>(room, std::numeric_limits<uInt>::max());
  std::size_t got = 0;
  if (!deflated_) {
    got = std::min(room, packed_.size() - packedAt_);
    if (got) std::memcpy(out, packed_.data() + packedAt_, got);
    packedAt_ += got;
  } else if (room > 0) {
    z_stream& z = inflater_->stream;
    z.next_out = reinterpret_cast<Bytef*>(out);
    z.avail_out = static_cast<uInt>(room);
    const int result = inflate(&z, Z_NO_FLUSH);
    got = room - z.avail_out;
    if (result != Z_OK && result != Z_STREAM_END && !(result == Z_BUF_ERROR && got > 0)) {
      status_ = ZipStatus::Corrupt;
      return 0;
    }
    // A stream that ends early is refused: one declaring 100 bytes but ending after 60 stops here.
    if (result == Z_STREAM_END && produced_ + got != size_) {
      status_ = ZipStatus::Corrupt;
      return 0;
    }
    if (got == 0) {  // no progress: the packed data ends before the stream does
      status_ = ZipStatus::Corrupt;
      return 0;
    }
  }
  crc_ = static_cast<std::uint32_t>(crc32(crc_, reinterpret_cast<const Bytef*>(out), static_cast<uInt>(got)));
  produced_ += got;
  if (produced_ == size_) {
    if (deflated_) {
      // The declared size is reached: the stream must end here, with no
      // byte more.
      char extra;
      z_stream& z = inflater_->stream;
      z.next_out = reinterpret_cast<Bytef*>(&extra);
      // Offers room for a single byte. A stream that ends on its claim leaves it unused; one with
      // more to give fills it and is refused.
      z.avail_out = 1;
      const int result = inflate(&z, Z_NO_FLUSH);
      if (result != Z_STREAM_END || z.avail_out != 1) {
        status_ = ZipStatus::Corrupt;
        return 0;
      }
    }
    // A bad CRC shows only now, when earlier pieces have been handed out, so a caller must look at
    // Status() after the last Read.
    if (Finish() != ZipStatus::Ok) return 0;
  }
  return got;
}

ZipStatus ReadWholePart(const ZipArchive& archive, const ZipEntry& entry, std::size_t maxBytes, std::string& bytes) {
  bytes.clear();
  ZipPartReader reader;
  if (reader.Start(archive, entry) != ZipStatus::Ok) return reader.Status();
  if (entry.size > maxBytes) return ZipStatus::TooLarge;
  bytes.resize(static_cast<std::size_t>(entry.size));
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t got = reader.Read(bytes.data() + at, bytes.size() - at);
    if (got == 0) return reader.Status() == ZipStatus::Ok ? ZipStatus::Corrupt : reader.Status();
    at += got;
  }
  // The loop does not run for an empty part, so this call makes the end and CRC checks. With no
  // room, nothing is written through the null pointer.
  if (entry.size == 0) reader.Read(nullptr, 0);
  return reader.Status();
}

}  // namespace workbook
