#include "loader/flash/connect_scanner.h"

#include "format/scanner_protocol.h"
#include "link/hid_link.h"
#include "link/job_window.h"
#include "link/text_command.h"
#include "loader/flash/flash_commands.h"
#include "link/messages.h"

std::uint8_t ConnectScanner() {
  switch (FindScanner()) {
    case FIND_TARGET: return FIND_TARGET;
    case FIND_NORMAL: return EnterLoadingMode() == SwitchResult::InLoadingMode ? FIND_TARGET : FIND_NONE;
    case FIND_DIRECT:
      if (QueryDirectState() == DIRECT_READY) return FIND_DIRECT;
      break;
    default: break;
  }
  MainWindow().AppendLog(MSG_NOT_DETECTED);
  return FIND_NONE;
}
