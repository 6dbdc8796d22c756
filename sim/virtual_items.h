#pragma once
// What each item of the virtual scanner's option list means, for the usage
// text, the man pages and the completions: the identities, then the
// parser's own table of options (VIRTUAL_OPTIONS).
#include <string_view>
#include <vector>

struct VirtualItem {
  std::string_view name;   // "latency"; an identity word or a flag has no value
  std::string_view value;  // "MS", or empty
  std::string_view help;
  bool identity = false;  // one of the starting identities, only first in the list
};

const std::vector<VirtualItem>& VirtualItems();
