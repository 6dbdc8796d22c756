#pragma once
// A HID report descriptor read the way Windows reads it for HIDP_CAPS: one
// entry per top-level application collection, with its usage page, usage and
// the longest input, output and feature report. Linux gives us only the raw
// descriptor (sysfs `report_descriptor`), so the hidraw platform derives the
// collection's capabilities from it with this parser.
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace hid {

struct CollectionCaps {
  std::uint16_t usagePage = 0;
  std::uint16_t usage = 0;
  // Longest report of each kind in bytes, plus one byte for the report ID
  // (the byte is 0 when the descriptor numbers no reports); 0 when the
  // collection has no report of that kind.
  std::uint16_t inputReportByteLength = 0;
  std::uint16_t outputReportByteLength = 0;
  std::uint16_t featureReportByteLength = 0;
  bool usesReportIds = false;
  std::bitset<256> inputReportIds;  // IDs that carry input items (bit 0: unnumbered)
};

enum class DescriptorError {
  None,
  TruncatedItem,             // an item's data runs past the end
  BadReportId,               // Report ID 0 or above 255
  GlobalStackOverflow,       // too many Push items
  GlobalStackUnderflow,      // Pop without Push
  EndCollectionWithoutOpen,  // End Collection at the outermost level
  UnclosedCollection,        // descriptor ends inside a collection
  ReportTooLong,             // a report longer than a 16-bit byte count
};

struct ReportDescriptor {
  DescriptorError error = DescriptorError::None;
  std::vector<CollectionCaps> collections;  // in descriptor order
  bool ok() const { return error == DescriptorError::None; }
};

// Never reads outside `bytes`. On an error, `collections` holds what was read
// before it and must not be trusted.
ReportDescriptor ParseReportDescriptor(std::span<const std::uint8_t> bytes);

const char* DescriptorErrorName(DescriptorError error);

}  // namespace hid
