#include "cli/stop_signals.h"

#include <csignal>

std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

#ifdef _WIN32
#include <windows.h>

namespace {

BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (g_stopSignal.load() != 0) return FALSE;  // the second one ends the program
  g_stopSignal = event == CTRL_C_EVENT ? SIGINT : SIGTERM;
  // Closing the console ends the program once this returns; wait for the job.
  if (event == CTRL_CLOSE_EVENT) ::Sleep(4000);
  return TRUE;
}

}  // namespace

StopSignals::StopSignals() { ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }
StopSignals::~StopSignals() { ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE); }

#else
#include <signal.h>

namespace {

constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_before[3];

void OnSignal(int signal) { g_stopSignal = signal; }

}  // namespace

StopSignals::StopSignals() {
  struct sigaction stop {};
  stop.sa_handler = OnSignal;
  sigemptyset(&stop.sa_mask);
  // SA_RESTART: output blocked on a full pipe goes on, whole. SA_RESETHAND:
  // the second one ends the program.
  stop.sa_flags = SA_RESTART | SA_RESETHAND;
  for (int i = 0; i < 3; ++i) sigaction(STOP_SIGNALS[i], &stop, &g_before[i]);
}

StopSignals::~StopSignals() {
  for (int i = 0; i < 3; ++i) sigaction(STOP_SIGNALS[i], &g_before[i], nullptr);
}

#endif

std::string SignalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
#ifdef SIGHUP
    case SIGHUP: return "SIGHUP";
#endif
    default: return "signal " + std::to_string(signal);
  }
}
