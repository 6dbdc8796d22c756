#pragma once
// What a job tells while it runs, as typed events, and how it ended. The
// jobs (and the link under them) only report; each front end shows the
// events its way: the dialogs on their controls, the command line as lines,
// tests by recording them. Every call returns when the front end has handled
// it, so a job may pass texts it owns. Texts are UTF-8.
//
// A front end implements the On... functions; jobs call the others. A report
// belongs to one job (and its link) at a time: jobs that run at once, one per
// scanner, each take their own.
#include <cstdint>
#include <string_view>

// The status a job shows; the values are the dialog's lamp's.
enum class JobStatus : int {
  Failed = 1,  // red
  Done = 2,    // green
  Busy = 3,    // yellow
};

// Where a text is shown.
enum class Shown : std::uint8_t {
  Log,         // a time-stamped entry in the log
  Box,         // a message box owned by the dialog
  UnownedBox,  // a message box without an owner window (the system's text of a text command)
};

// How a job ended: done, or failed with the keyword of its first failure.
struct JobResult {
  const char* failure = nullptr;  // nullptr: done

  static JobResult Done() { return {}; }
  bool IsDone() const { return failure == nullptr; }
};

class JobReport {
 public:
  virtual ~JobReport() = default;

  void Log(std::string_view text) { OnText(Shown::Log, text); }
  void Message(std::string_view text) { OnText(Shown::Box, text); }
  void UnownedMessage(std::string_view text) { OnText(Shown::UnownedBox, text); }
  // A failure's text, shown where `shown` says, with its keyword
  // (link/messages.h), which the command line prints.
  void Fail(const char* keyword, std::string_view text, Shown shown = Shown::Log) {
    if (!firstFailure_) firstFailure_ = keyword;
    OnFailure(keyword, text, shown);
  }
  void Progress(int percent) { OnProgress(percent); }
  // Busy starts a job's count of failures afresh.
  void Status(JobStatus status) {
    if (status == JobStatus::Busy) firstFailure_ = nullptr;
    OnStatus(status);
  }
  // The flash address where a load's read-back differed from the image;
  // `nothingRead` when nothing came back from there at all.
  void VerifyAddress(std::uint32_t address, bool nothingRead = false) { OnVerifyAddress(address, nothingRead); }
  // The job's last event.
  void Finished(const JobResult& result) { OnFinished(result); }

  // A failed result carrying the first failure reported since the job's
  // busy status (or `fallback` when none was).
  JobResult Failed(const char* fallback) const { return {firstFailure_ ? firstFailure_ : fallback}; }

 protected:
  virtual void OnText(Shown shown, std::string_view text) = 0;
  virtual void OnFailure(const char* keyword, std::string_view text, Shown shown) = 0;
  virtual void OnProgress(int percent) = 0;
  virtual void OnStatus(JobStatus status) = 0;
  virtual void OnVerifyAddress(std::uint32_t, bool) {}
  virtual void OnFinished(const JobResult&) {}

 private:
  const char* firstFailure_ = nullptr;
};
