#pragma once
// While a job talks to a scanner: SIGINT, SIGTERM and SIGHUP (on Windows
// Ctrl+C, Ctrl+Break and the console closing) no longer end the program at
// once but set g_stopSignal, so the job stops between two exchanges. A second
// signal ends the program as usual, for a job that no longer answers.
#include <atomic>
#include <string>

// The signal's number once one came, the jobs' links' stop token
// (ScannerLink::SetStopToken); 0 before.
extern std::atomic<int> g_stopSignal;

class StopSignals {
 public:
  StopSignals();   // installs the handlers
  ~StopSignals();  // puts the old ones back
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
};

// "SIGINT" for 2, and so on for the signals above.
std::string SignalName(int signal);
