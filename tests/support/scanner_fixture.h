#pragma once
// A test on the virtual scanner: the scanner made from an option list, a
// link on it with a profile, reporting to a report that records. At the end
// it checks that the scanner saw no protocol error and that no handle, wait
// or interface list was left open.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "link/scanner_link.h"
#include "support/recording_report.h"
#include "support/staged_scanner.h"

using Events = std::vector<std::string>;

template <typename Base = ::testing::Test>
class ScannerFixtureOf : public Base {
 protected:
  void Start(const std::string& options, const LinkProfile& profile = LOADER_PROFILE) {
    StartWith<StagedScanner>(options, profile);
  }

  // The same with a scanner of a test's own kind.
  template <typename Scanner>
  void StartWith(const std::string& options, const LinkProfile& profile = LOADER_PROFILE) {
    VirtualOptions parsed;
    std::string error;
    ASSERT_TRUE(ParseVirtualOptions(options, parsed, error)) << error;
    scanner_ = std::make_unique<Scanner>(parsed);
    link_ = std::make_unique<ScannerLink>(*scanner_, profile, window_);
  }

  void TearDown() override {
    if (!scanner_) return;
    // A job closes its own handle and wait on every way out, and a search
    // never keeps its query handle: nothing may be open while the link lives.
    EXPECT_EQ(scanner_->OpenHandles(), 0u) << "left open by the job";
    EXPECT_EQ(scanner_->OpenEvents(), 0u) << "left open by the job";
    link_.reset();
    EXPECT_TRUE(scanner_->ProtocolErrors().empty()) << ::testing::PrintToString(scanner_->ProtocolErrors());
    EXPECT_EQ(scanner_->OpenHandles(), 0u);
    EXPECT_EQ(scanner_->OpenEvents(), 0u);
    EXPECT_EQ(scanner_->OpenInterfaceSets(), 0u);
    scanner_.reset();  // a test that ends one scanner to start the next calls this itself
  }

  StagedScanner& scanner() { return *scanner_; }
  ScannerLink& link() { return *link_; }

  // The progress label's texts, in the order they were set.
  std::vector<std::string> Labels() const { return window_.Labels(); }

  RecordingReport window_;
  std::unique_ptr<StagedScanner> scanner_;
  std::unique_ptr<ScannerLink> link_;
};

using ScannerFixture = ScannerFixtureOf<>;

// The virtual system's text for a transfer that timed out.
inline constexpr char SYSTEM_TIMEOUT_TEXT[] = "This operation returned because the timeout period expired.";

// The box of a bounded write (or the clock tool's read) that timed out, and
// the unowned box of a text command's transfer that timed out.
inline const std::string TIMED_OUT_BOX = "message:烧录超时!";
inline const std::string SYNC_TIMED_OUT_BOX = std::string("system-message:") + SYSTEM_TIMEOUT_TEXT;
