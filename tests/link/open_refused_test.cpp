// A device node the user may not open: the job says "设备不存在" as always,
// then the system's reason, which names what to do about it.
#include <gtest/gtest.h>

#include "link/filtered_platform.h"
#include "clock/set_time.h"
#include "loader/flash/download.h"
#include "loader/flash/erase_job.h"
#include "support/scanner_fixture.h"
#include "support/test_image.h"

namespace {

constexpr char REASON[] = "Permission denied: install the udev rule 70-quenlar-scanner.rules";

// The scanner as a platform that refuses the job's open for lack of rights.
class RefusingScanner : public StagedScanner {
 public:
  using StagedScanner::StagedScanner;
  hid::Handle Open(const std::string& path, hid::OpenMode mode) override {
    refused_ = mode != hid::OpenMode::Query;
    return refused_ ? hid::INVALID_HANDLE : StagedScanner::Open(path, mode);
  }
  bool LastOpenWasRefused() override { return refused_; }
  std::string LastErrorText() override { return refused_ ? REASON : StagedScanner::LastErrorText(); }

 private:
  bool refused_ = false;
};

class OpenRefused : public ScannerFixture {
 protected:
  void StartRefusing(const std::string& options, const LinkProfile& profile = LOADER_PROFILE) {
    StartWith<RefusingScanner>(options, profile);
    PutTestImage(100);
  }
  JobResult Download(ScannerLink& link) {
    ScannerMode endedIn;
    return DownloadImage(link, TestImage().data(), DownloadMode::Full, endedIn);
  }
};

TEST_F(OpenRefused, DownloadAndEraseGiveTheReasonAfterTheirLine) {
  StartRefusing("loading");
  EXPECT_EQ(Download(link()).failure, std::string("no-scanner"));
  EXPECT_EQ(window_.Of("log"), (Events{"开始加载!", "设备不存在", REASON}));
  window_.events.clear();
  EXPECT_EQ(EraseLoadedData(link()).failure, std::string("no-scanner"));
  EXPECT_EQ(window_.Of("log"), (Events{"正在查找设备", "设备不存在", REASON}));
}

// --device PATH puts a filter between the jobs and the bus; the reason must
// come through it.
TEST_F(OpenRefused, ThroughTheDeviceFilterTheReasonStays) {
  StartRefusing("loading");
  FilteredPlatform filter(scanner(), "virtual:v1#vid_0581&pid_0110&col02#vendor", "");
  {
    ScannerLink filtered(filter, LOADER_PROFILE, window_);
    EXPECT_FALSE(Download(filtered).IsDone());
  }
  EXPECT_EQ(window_.Of("log"), (Events{"开始加载!", "设备不存在", REASON}));
}

TEST_F(OpenRefused, TextCommandGivesTheReason) {
  StartRefusing("normal");
  EXPECT_FALSE(Download(link()).IsDone());
  EXPECT_EQ(window_.Of("log"), (Events{"开始加载!", "设备不存在", REASON}));
}

TEST_F(OpenRefused, ClockToolShowsTheReasonInASecondBox) {
  StartRefusing("normal", CLOCK_PROFILE);
  hid::LocalTime sent;
  EXPECT_EQ(SetScannerTime(link(), sent).failure, std::string("no-scanner"));
  EXPECT_EQ(window_.Of("message"), (Events{"No equipment found", REASON}));
}

}  // namespace
