#pragma once
// Escape in the loader ends the process at once when no job runs. Both
// toolkits end it the same way: the standard streams are flushed, then the
// process ends without running exit handlers or static destructors, since a
// worker may still be using the link's state or the virtual scanner that
// those would destroy. The dialog is not closed and no summary is written.
[[noreturn]] void EndProcessNow(int exitCode);

// What Escape does in the loader. At rest the process ends at once. While a
// job runs it asks for the close the close box asks for, which waits for the
// job: ending a load or an erase mid-way would leave the scanner half-written
// in loading mode, and Escape is what a clerk presses twice to leave a file
// picker.
enum class EscapeAction { EndProcess, CloseAfterTheJob };
inline EscapeAction OnEscapeKey(bool jobRunning) {
  return jobRunning ? EscapeAction::CloseAfterTheJob : EscapeAction::EndProcess;
}
