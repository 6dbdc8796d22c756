/*
 * Finds a scanner and, by the mode it is in, takes it as it is, switches it to loading mode or
 * reports a failure.
 */
#include "loader/flash/connect_scanner.h"

#include "format/scanner_protocol.h"
#include "link/messages.h"
#include "link/text_command.h"
#include "loader/flash/flash_commands.h"

std::optional<ScannerMode> ConnectScanner(ScannerLink& link) {
  const std::optional<ScannerMode> found = link.FindScanner();
  if (found == ScannerMode::Loading) return found;
  if (found == ScannerMode::Normal)  // a switch that fails has said why
    return EnterLoadingMode(link) == SwitchResult::InLoadingMode ? std::optional(ScannerMode::Loading) : std::nullopt;
  // A direct-mode device in another state falls through to the same message as no scanner.
  if (found == ScannerMode::Direct && QueryDirectState(link) == DIRECT_READY) return found;
  link.Report().Fail(KEYWORD_NO_SCANNER, MSG_NOT_DETECTED);
  return std::nullopt;
}
