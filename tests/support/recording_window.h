#pragma once
// A job window that remembers every event, in order, for tests.
#include <string>
#include <vector>

#include "app/job_window.h"
#include "loader/resource.h"
#include "support/recorded_events.h"

class RecordingWindow : public JobWindow {
 public:
  void ShowMessage(std::string_view text) override { events.push_back("message:" + std::string(text)); }
  void ShowUnownedMessage(std::string_view text) override { events.push_back("system-message:" + std::string(text)); }
  void AppendLog(std::string_view text) override { events.push_back("log:" + std::string(text)); }
  void SetStatus(int status) override { events.push_back("status:" + std::to_string(status)); }
  void SetControlText(int id, std::string_view text) override {
    if (id == IDC_PROGRESS_LABEL) label = std::string(text);
    events.push_back("text:" + std::to_string(id) + ":" + std::string(text));
  }
  std::string ControlText(int id) override { return id == IDC_FILE_EDIT ? path : std::string(); }
  void EnableControl(int id, bool enable) override {
    events.push_back((enable ? "enable:" : "disable:") + std::to_string(id));
  }

  // The events of one kind ("log", "message", ...), texts only.
  std::vector<std::string> Of(const std::string& kind) const { return EventsOf(events, kind); }
  // Everything but the progress label's steps, which tests check apart.
  std::vector<std::string> WithoutLabels() const {
    std::vector<std::string> out;
    for (const auto& e : events)
      if (e.rfind("text:", 0) != 0) out.push_back(e);
    return out;
  }

  std::vector<std::string> events;
  std::string path;
  std::string label;
};
