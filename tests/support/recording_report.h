#pragma once
// A job report that remembers every event, in order, for tests: "log:TEXT",
// "message:TEXT", "system-message:TEXT" (a box without an owner),
// "status:N", "progress:N", "verify:ADDRESS" (or "verify-nothing:ADDRESS"), "finished" (the result in
// `result`). A failure is recorded where its text is shown, and its keyword
// in `keywords`.
#include <cstdint>
#include <string>
#include <vector>

#include "link/job_report.h"
#include "support/recorded_events.h"

class RecordingReport : public JobReport {
 public:
  // The events of one kind ("log", "message", ...), texts only.
  std::vector<std::string> Of(const std::string& kind) const { return EventsOf(events, kind); }
  // Everything but the percentages and the read-back's address, which tests
  // check apart.
  std::vector<std::string> WithoutLabels() const {
    std::vector<std::string> out;
    for (const auto& e : events)
      if (e.rfind("progress:", 0) != 0 && e.rfind("verify", 0) != 0) out.push_back(e);
    return out;
  }
  // The percentages as the progress label shows them: "0%", "37%", ...
  std::vector<std::string> Labels() const {
    std::vector<std::string> out;
    for (const std::string& percent : Of("progress")) out.push_back(percent + "%");
    return out;
  }

  std::vector<std::string> events;
  std::vector<std::string> keywords;
  JobResult result{"not finished"};
  std::string path;   // the list a test loads
  std::string label;  // the last percentage, as the label shows it

 protected:
  void OnText(Shown shown, std::string_view text) override {
    const char* kind = shown == Shown::Log ? "log:" : shown == Shown::Box ? "message:" : "system-message:";
    events.push_back(kind + std::string(text));
  }
  void OnFailure(const char* keyword, std::string_view text, Shown shown) override {
    keywords.push_back(keyword);
    OnText(shown, text);
  }
  void OnProgress(int percent) override {
    events.push_back("progress:" + std::to_string(percent));
    label = std::to_string(percent) + "%";
  }
  void OnStatus(JobStatus status) override { events.push_back("status:" + std::to_string(static_cast<int>(status))); }
  void OnVerifyAddress(std::uint32_t address, bool nothingRead) override {
    events.push_back((nothingRead ? "verify-nothing:" : "verify:") + std::to_string(address));
  }
  void OnFinished(const JobResult& finished) override {
    events.push_back("finished");
    result = finished;
  }
};
