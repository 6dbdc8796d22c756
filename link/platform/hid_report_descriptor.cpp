/*
 * Walks the raw descriptor item by item and adds up the bits of each report, per top-level
 * collection, report kind and report ID. Parser::Run hands every short item to Main, Global or
 * Local: global and local items only set state, and main items use the state in effect when they
 * come, so the order of the bytes decides the result. The first error ends the walk and stays in
 * the result. Finish turns the bit sums into byte lengths only after the walk, since a report's
 * items may be scattered over its collection.
 */
#include "link/platform/hid_report_descriptor.h"

#include <array>
#include <optional>

namespace hid {
namespace {

// Item types and tags of the short item prefix (tag << 4 | type << 2 | size).
constexpr unsigned ITEM_MAIN = 0, ITEM_GLOBAL = 1, ITEM_LOCAL = 2;
constexpr unsigned MAIN_INPUT = 0x8, MAIN_OUTPUT = 0x9, MAIN_COLLECTION = 0xA, MAIN_FEATURE = 0xB,
                   MAIN_END_COLLECTION = 0xC;
constexpr unsigned GLOBAL_USAGE_PAGE = 0x0, GLOBAL_REPORT_SIZE = 0x7, GLOBAL_REPORT_ID = 0x8, GLOBAL_REPORT_COUNT = 0x9,
                   GLOBAL_PUSH = 0xA, GLOBAL_POP = 0xB;
constexpr unsigned LOCAL_USAGE = 0x0, LOCAL_USAGE_MINIMUM = 0x1;
constexpr std::uint8_t LONG_ITEM_PREFIX = 0xFE;
constexpr std::uint8_t COLLECTION_APPLICATION = 0x01;

constexpr std::size_t MAX_GLOBAL_STACK_DEPTH = 16;
constexpr std::uint64_t MAX_REPORT_BYTES = 0xFFFF - 1;  // the ID byte must still fit

// These values stay in force until changed, across collections too; Push and Pop save and restore
// all four together, the report ID included.
struct GlobalState {
  std::uint32_t usagePage = 0;
  std::uint32_t reportSize = 0;
  std::uint32_t reportCount = 0;
  std::uint32_t reportId = 0;
};

// The usage that a Collection item takes: the first one declared since the
// last main item. A 4-byte usage carries its own page; a shorter one takes
// the page in effect at the main item, as Windows does.
struct LocalState {
  std::optional<std::uint32_t> usage;
  bool usageExtended = false;
  void Declare(std::uint32_t value, std::size_t size) {
    if (usage) return;
    usage = value;
    usageExtended = size == 4;
  }
};

enum ReportKind { INPUT = 0, OUTPUT = 1, FEATURE = 2 };

// Bits per report ID for each kind, summed over the collection's items.
struct ReportTally {
  std::array<std::array<std::uint64_t, 256>, 3> bits{};
  // Kept apart from the bits: an item of zero size or count adds no bits but still makes its
  // report exist, which gives length 1 instead of 0.
  std::array<std::bitset<256>, 3> present;
};

struct Item {
  unsigned type = 0, tag = 0;
  std::size_t size = 0;
  std::uint32_t value = 0;
};

// The lowest byte comes first: 34 12 gives 0x1234. An item without data has the value 0.
std::uint32_t LittleEndian(const std::uint8_t* data, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = size; i-- > 0;) value = value << 8 | data[i];
  return value;
}

std::uint16_t ByteLength(const ReportTally& tally, ReportKind kind) {
  if (tally.present[kind].none()) return 0;
  std::uint64_t longest = 0;
  for (std::size_t id = 0; id < 256; ++id)
    if (tally.present[kind][id] && tally.bits[kind][id] > longest) longest = tally.bits[kind][id];
  // Rounds up to whole bytes and adds the ID byte: 512 bits give 65, 3 bits give 2. Without an
  // error, AddReportItem's limit keeps this within 16 bits.
  return static_cast<std::uint16_t>((longest + 7) / 8 + 1);
}

class Parser {
 public:
  explicit Parser(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  ReportDescriptor Run() {
    while (pos_ < bytes_.size() && result_.ok()) {
      Item item;
      if (!NextItem(item)) break;
      if (item.type == ITEM_MAIN) Main(item);
      else if (item.type == ITEM_GLOBAL) Global(item);
      else if (item.type == ITEM_LOCAL) Local(item);
      // Reserved short items carry nothing that capabilities need.
    }
    // An earlier error is kept, because a walk that stops midway may leave collections open too,
    // and that would hide the cause.
    if (result_.ok() && depth_ != 0) result_.error = DescriptorError::UnclosedCollection;
    Finish();
    return std::move(result_);
  }

 private:
  // Reads one item at pos_; long items are stepped over whole.
  bool NextItem(Item& item) {
    // Run calls this only while pos_ is inside the bytes, so the unsigned subtractions below
    // cannot wrap.
    const std::uint8_t prefix = bytes_[pos_];
    // Tested before the short form, since 0xFE would also decode as a short item with two data
    // bytes.
    if (prefix == LONG_ITEM_PREFIX) {
      if (bytes_.size() - pos_ < 3) return Fail(DescriptorError::TruncatedItem);
      const std::size_t dataSize = bytes_[pos_ + 1];
      if (bytes_.size() - pos_ - 3 < dataSize) return Fail(DescriptorError::TruncatedItem);
      pos_ += 3 + dataSize;
      item.type = 3;  // no meaning for capabilities
      return true;
    }
    // Size code 3 stands for four bytes. Prefix 0x75 splits into size 1, type 1 and tag 7: a
    // Report Size with one data byte.
    static constexpr std::size_t SIZES[4] = {0, 1, 2, 4};
    item.size = SIZES[prefix & 0x3];
    item.type = (prefix >> 2) & 0x3;
    item.tag = prefix >> 4;
    if (bytes_.size() - pos_ - 1 < item.size) return Fail(DescriptorError::TruncatedItem);
    item.value = LittleEndian(&bytes_[pos_ + 1], item.size);
    pos_ += 1 + item.size;
    return true;
  }

  // Returns false so that NextItem can pass it straight on; Main and Global ignore it, as Run's
  // loop condition sees the error.
  bool Fail(DescriptorError error) {
    result_.error = error;
    return false;
  }

  void Main(const Item& item) {
    switch (item.tag) {
      case MAIN_COLLECTION: OpenCollection(item.value); break;
      case MAIN_END_COLLECTION:
        if (depth_ == 0) {
          Fail(DescriptorError::EndCollectionWithoutOpen);
          break;
        }
        // Items between top-level collections then count for none, while closing an inner
        // collection leaves the outer one current.
        if (--depth_ == 0) current_ = -1;
        break;
      case MAIN_INPUT: AddReportItem(INPUT); break;
      case MAIN_OUTPUT: AddReportItem(OUTPUT); break;
      case MAIN_FEATURE: AddReportItem(FEATURE); break;
      default: break;
    }
    // Comes after the switch because OpenCollection still needs the usage. Clearing it at every
    // main item keeps a usage meant for an Input from naming a later collection.
    local_ = LocalState{};
  }

  void OpenCollection(std::uint32_t type) {
    // A nested collection, whatever its type, only adds depth; its items count for the outermost
    // one.
    if (depth_++ != 0) return;
    // Only an application collection at the outermost level is a top-level
    // collection; items of any other outermost collection belong to none.
    if ((type & 0xFF) != COLLECTION_APPLICATION) {
      current_ = -1;
      return;
    }
    CollectionCaps caps;
    const std::uint32_t usage = local_.usage.value_or(0);
    // A four-byte usage 0xFF000001 gives page 0xFF00 and usage 1, whatever Usage Page is in
    // effect.
    caps.usagePage = static_cast<std::uint16_t>(local_.usageExtended ? usage >> 16 : global_.usagePage);
    caps.usage = static_cast<std::uint16_t>(usage & 0xFFFF);
    result_.collections.push_back(caps);
    // Must grow in step with result_.collections: current_ and Finish use one index for both.
    tallies_.emplace_back();
    current_ = static_cast<int>(result_.collections.size()) - 1;
  }

  void AddReportItem(ReportKind kind) {
    if (current_ < 0) return;
    ReportTally& tally = tallies_[static_cast<std::size_t>(current_)];
    std::uint64_t& bits = tally.bits[kind][global_.reportId];
    // Widened before multiplying, as two 32-bit factors can pass 32 bits. Eight 1-bit fields and
    // then one 8-bit field under the same ID make 16 bits.
    bits += std::uint64_t{global_.reportSize} * global_.reportCount;
    tally.present[kind].set(global_.reportId);
    if ((bits + 7) / 8 > MAX_REPORT_BYTES) Fail(DescriptorError::ReportTooLong);
  }

  void Global(const Item& item) {
    switch (item.tag) {
      case GLOBAL_USAGE_PAGE: global_.usagePage = item.value & 0xFFFF; break;
      case GLOBAL_REPORT_SIZE: global_.reportSize = item.value; break;
      case GLOBAL_REPORT_COUNT: global_.reportCount = item.value; break;
      case GLOBAL_REPORT_ID:
        // Refusing 0 leaves slot 0 to items with no Report ID in effect, and the upper bound keeps
        // the ID inside ReportTally's 256 slots.
        if (item.value == 0 || item.value > 255) Fail(DescriptorError::BadReportId);
        else global_.reportId = item.value;
        break;
      case GLOBAL_PUSH:
        if (depthOfStack_ == MAX_GLOBAL_STACK_DEPTH) Fail(DescriptorError::GlobalStackOverflow);
        else stack_[depthOfStack_++] = global_;
        break;
      case GLOBAL_POP:
        if (depthOfStack_ == 0) Fail(DescriptorError::GlobalStackUnderflow);
        else global_ = stack_[--depthOfStack_];
        break;
      default: break;  // logical/physical ranges and units do not change lengths
    }
  }

  void Local(const Item& item) {
    if (item.tag == LOCAL_USAGE || item.tag == LOCAL_USAGE_MINIMUM) local_.Declare(item.value, item.size);
  }

  void Finish() {
    for (std::size_t i = 0; i < result_.collections.size(); ++i) {
      CollectionCaps& caps = result_.collections[i];
      const ReportTally& tally = tallies_[i];
      caps.inputReportByteLength = ByteLength(tally, INPUT);
      caps.outputReportByteLength = ByteLength(tally, OUTPUT);
      caps.featureReportByteLength = ByteLength(tally, FEATURE);
      const std::bitset<256> anyKind = tally.present[INPUT] | tally.present[OUTPUT] | tally.present[FEATURE];
      // Bit 0 is masked out, so this needs at least one numbered report of some kind.
      caps.usesReportIds = (anyKind & ~std::bitset<256>(1)).any();
      caps.inputReportIds = tally.present[INPUT];
    }
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  ReportDescriptor result_;
  std::vector<ReportTally> tallies_;
  GlobalState global_;
  std::array<GlobalState, MAX_GLOBAL_STACK_DEPTH> stack_{};
  std::size_t depthOfStack_ = 0;
  LocalState local_;
  unsigned depth_ = 0;
  // Index of the open top-level application collection, or -1 where report items are to be
  // ignored.
  int current_ = -1;
};

}  // namespace

ReportDescriptor ParseReportDescriptor(std::span<const std::uint8_t> bytes) { return Parser(bytes).Run(); }

const char* DescriptorErrorName(DescriptorError error) {
  switch (error) {
    case DescriptorError::None: return "none";
    case DescriptorError::TruncatedItem: return "truncated item";
    case DescriptorError::BadReportId: return "bad report ID";
    case DescriptorError::GlobalStackOverflow: return "global stack overflow";
    case DescriptorError::GlobalStackUnderflow: return "pop without push";
    case DescriptorError::EndCollectionWithoutOpen: return "end collection without collection";
    case DescriptorError::UnclosedCollection: return "unclosed collection";
    case DescriptorError::ReportTooLong: return "report too long";
  }
  return "unknown";
}

}  // namespace hid
