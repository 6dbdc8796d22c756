#pragma once
// The recorded "kind:text" events of one kind, texts only, shared by the
// recording report and the recording window.
#include <string>
#include <vector>

inline std::vector<std::string> EventsOf(const std::vector<std::string>& events, const std::string& kind) {
  std::vector<std::string> out;
  for (const auto& e : events)
    if (e.rfind(kind + ":", 0) == 0) out.push_back(e.substr(kind.size() + 1));
  return out;
}
