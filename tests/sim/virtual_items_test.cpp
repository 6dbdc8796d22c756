// The documented items of the virtual scanner's option list are the ones the
// parser takes: each parses with a value of its documented kind, an identity
// only in first place, and a flag never with a value.
#include "sim/virtual_items.h"

#include <gtest/gtest.h>

#include <set>

#include "sim/virtual_options.h"

namespace {

// A value of each documented kind.
std::string SampleValue(std::string_view kind) {
  if (kind == "MS" || kind == "N") return "1";
  if (kind == "FILE") return "flash.bin";
  if (kind == "YYYY-MM-DDTHH:MM:SS") return "2024-03-05T14:07:09";
  ADD_FAILURE() << "no sample for the value " << kind;
  return "";
}

TEST(VirtualItems, EachDocumentedItemIsAcceptedAsDocumented) {
  std::set<std::string_view> names;
  for (const VirtualItem& item : VirtualItems()) {
    EXPECT_TRUE(names.insert(item.name).second) << "listed twice: " << item.name;
    EXPECT_FALSE(item.help.empty()) << item.name;
    VirtualOptions options;
    std::string error;
    const std::string name(item.name);
    if (item.identity) {
      EXPECT_TRUE(ParseVirtualOptions(name, options, error)) << name << ": " << error;
      EXPECT_FALSE(ParseVirtualOptions("trace," + name, options, error)) << name << " accepted second";
    } else if (item.value.empty()) {
      EXPECT_TRUE(ParseVirtualOptions("normal," + name, options, error)) << name << ": " << error;
      EXPECT_FALSE(ParseVirtualOptions("normal," + name + "=1", options, error)) << name << " took a value";
    } else {
      const std::string text = "normal," + name + "=" + SampleValue(item.value);
      EXPECT_TRUE(ParseVirtualOptions(text, options, error)) << text << ": " << error;
      EXPECT_FALSE(ParseVirtualOptions("normal," + name, options, error)) << name << " without a value";
    }
  }
  // Every identity the model knows is documented.
  for (Identity identity : {Identity::Normal, Identity::Loading, Identity::Direct, Identity::Absent})
    EXPECT_TRUE(names.count(IdentityName(identity))) << IdentityName(identity);
}

}  // namespace
