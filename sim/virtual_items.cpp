#include "sim/virtual_items.h"

const std::vector<VirtualItem>& VirtualItems() {
  static const std::vector<VirtualItem> items = {
      {"normal", "", "starts in normal mode (the default)", true},
      {"loading", "", "starts in loading mode", true},
      {"direct", "", "starts in direct mode", true},
      {"absent", "", "no scanner is attached", true},
      {"latency", "MS", "each answer comes MS after its report"},
      {"erase-ms", "MS", "an erase's answer comes MS later still"},
      {"switch-ms", "MS", "time off the bus while switching into loading mode (500)"},
      {"realtime", "", "wait for real; otherwise all waits run on a virtual clock"},
      {"no-return", "", "never comes back after the switch"},
      {"query", "N", "the direct-mode status answer (1 = ready)"},
      {"mute-after", "N", "from the (N+1)th report on, no answer comes"},
      {"stall-after", "N", "from the (N+1)th report on, the write stays pending"},
      {"corrupt-after", "N", "from the (N+1)th report on, read-back data has one byte changed"},
      {"unplug-after", "N", "from the (N+1)th report on, the scanner is gone"},
      {"flash", "FILE", "the flash is loaded from FILE and saved back at exit"},
      {"clock", "YYYY-MM-DDTHH:MM:SS", "the local time the program sees"},
      {"trace", "", "every report both ways in hex: [out] BA 47 04 ..., [in] ..."},
  };
  return items;
}
