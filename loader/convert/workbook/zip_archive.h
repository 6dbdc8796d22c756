#pragma once
// A workbook is a ZIP archive of XML parts. The archive's central directory
// is read here; a part is inflated by zlib in chunks, so that a sheet is
// never held whole. Every size is checked against what the archive declares
// before a byte is inflated, and again while inflating: a part that claims
// little and inflates to much (a compression bomb) stops at its claim.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace workbook {

// The most a part may inflate to, and the most it may grow by.
inline constexpr std::uint64_t MAX_PART_SIZE = 64u << 20;
inline constexpr std::uint64_t MAX_PART_RATIO = 1000;

enum class ZipStatus : std::uint8_t {
  Ok,
  NotZip,       // no end-of-central-directory record
  Corrupt,      // a record out of bounds, a bad signature, a CRC or size that does not match
  Unsupported,  // ZIP64, split archives, a compression other than stored or deflate
  Encrypted,    // a part with the encryption flag
  TooLarge,     // a part that declares more than MAX_PART_SIZE or a ratio above MAX_PART_RATIO
};

struct ZipEntry {
  std::string name;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint64_t packedSize = 0;
  std::uint64_t size = 0;
  std::uint64_t headerOffset = 0;
};

class ZipArchive {
 public:
  // Reads the central directory of the archive in `bytes`, which must
  // outlive the archive.
  ZipStatus Open(std::string_view bytes);
  const ZipEntry* Find(std::string_view name) const;
  std::string_view Bytes() const { return bytes_; }

 private:
  std::string_view bytes_;
  std::vector<ZipEntry> entries_;
};

// The inflated bytes of one part, read in pieces.
class ZipPartReader {
 public:
  ZipPartReader();
  ~ZipPartReader();
  ZipPartReader(const ZipPartReader&) = delete;
  ZipPartReader& operator=(const ZipPartReader&) = delete;

  // Checks the part's declared sizes and its local header; nothing is
  // inflated yet.
  ZipStatus Start(const ZipArchive& archive, const ZipEntry& entry);
  // Up to `room` further bytes into `out`; 0 at the end of the part or on a
  // failure, which Status() then names.
  std::size_t Read(char* out, std::size_t room);
  ZipStatus Status() const { return status_; }

 private:
  struct Inflater;
  std::unique_ptr<Inflater> inflater_;
  std::string_view packed_;
  std::size_t packedAt_ = 0;  // stored parts: the next byte to copy
  std::uint64_t size_ = 0, produced_ = 0;
  std::uint32_t crc_ = 0, expectedCrc_ = 0;
  bool deflated_ = false, finished_ = false;
  ZipStatus status_ = ZipStatus::Corrupt;
  ZipStatus Finish();
};

// A whole small part (the workbook's list of sheets, its relations and
// styles), at most `maxBytes`.
ZipStatus ReadWholePart(const ZipArchive& archive, const ZipEntry& entry, std::size_t maxBytes, std::string& bytes);

}  // namespace workbook
