/*
 * Builds one list on the first call, four identity words and then a row for each entry of
 * VIRTUAL_OPTIONS, and returns that same list by reference from then on.
 */
#include "sim/virtual_items.h"

#include "sim/virtual_options.h"

// The identities, then the option table as the parser reads it.
const std::vector<VirtualItem>& VirtualItems() {
  static const std::vector<VirtualItem> items = [] {
    std::vector<VirtualItem> list = {
        {"normal", "", "starts in normal mode (the default)", true},
        {"loading", "", "starts in loading mode", true},
        {"direct", "", "starts in direct mode", true},
        {"absent", "", "no scanner is attached", true},
    };
    // A flag's null value becomes an empty one, as a string_view must not be made from a null
    // pointer.
    for (const VirtualOption& option : VIRTUAL_OPTIONS)
      list.push_back({option.name, option.value ? option.value : "", option.effect});
    return list;
  }();
  return items;
}
