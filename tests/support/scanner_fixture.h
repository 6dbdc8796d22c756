#pragma once
// A test on the virtual scanner: the scanner made from an option list and
// installed as the platform, the link reset to a profile, a main window that
// records (or one the test names, such as a dialog's). At the end it checks
// that the scanner saw no protocol error and that no handle, event or
// interface set was left open.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "link/hid_link.h"
#include "support/recording_window.h"
#include "support/staged_scanner.h"

using Events = std::vector<std::string>;

template <typename Base = ::testing::Test, typename Window = RecordingWindow>
class ScannerFixtureOf : public Base {
 protected:
  // `window` is the jobs' main window; without one, window_.
  void Start(const std::string& options, const LinkProfile& profile = LOADER_PROFILE, JobWindow* window = nullptr) {
    StartWith<StagedScanner>(options, profile, window);
  }

  // The same with a scanner of a test's own kind.
  template <typename Scanner>
  void StartWith(const std::string& options, const LinkProfile& profile = LOADER_PROFILE, JobWindow* window = nullptr) {
    VirtualOptions parsed;
    std::string error;
    ASSERT_TRUE(ParseVirtualOptions(options, parsed, error)) << error;
    scanner_ = std::make_unique<Scanner>(parsed);
    hid::SetPlatform(scanner_.get());
    ResetLink(profile);
    SetMainWindow(window ? window : &window_);
  }

  void TearDown() override {
    if (!scanner_) return;
    // A job closes its own handle and event on every way out, and a search
    // never keeps its query handle: nothing may be open before the shut-down.
    EXPECT_EQ(scanner_->OpenHandles(), 0u) << "left open by the job";
    EXPECT_EQ(scanner_->OpenEvents(), 0u) << "left open by the job";
    ShutDownLink();
    EXPECT_TRUE(scanner_->ProtocolErrors().empty()) << ::testing::PrintToString(scanner_->ProtocolErrors());
    EXPECT_EQ(scanner_->OpenHandles(), 0u);
    EXPECT_EQ(scanner_->OpenEvents(), 0u);
    EXPECT_EQ(scanner_->OpenInterfaceSets(), 0u);
    hid::SetPlatform(nullptr);
    SetMainWindow(nullptr);
    scanner_.reset();  // a test that ends one scanner to start the next calls this itself
  }

  StagedScanner& scanner() { return *scanner_; }

  // The progress label's texts, in the order they were set.
  std::vector<std::string> Labels() const {
    std::vector<std::string> labels;
    const std::string prefix = std::to_string(IDC_PROGRESS_LABEL) + ":";
    for (const std::string& text : window_.Of("text"))
      if (text.rfind(prefix, 0) == 0) labels.push_back(text.substr(prefix.size()));
    return labels;
  }

  Window window_;
  std::unique_ptr<StagedScanner> scanner_;
};

using ScannerFixture = ScannerFixtureOf<>;

// The virtual system's text for a transfer that timed out.
inline constexpr char SYSTEM_TIMEOUT_TEXT[] = "This operation returned because the timeout period expired.";

// The box of a bounded write (or the clock tool's read) that timed out, and
// the unowned box of a text command's transfer that timed out.
inline const std::string TIMED_OUT_BOX = "message:烧录超时!";
inline const std::string SYNC_TIMED_OUT_BOX = std::string("system-message:") + SYSTEM_TIMEOUT_TEXT;
