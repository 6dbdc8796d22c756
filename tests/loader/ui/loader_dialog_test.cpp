#include "loader/ui/loader_dialog.h"

#include <gtest/gtest.h>

#include <condition_variable>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "loader/convert/load_job.h"
#include "support/recording_window.h"
#include "support/scanner_fixture.h"
#include "support/temp_file.h"

namespace {

TEST(FormatLogEntry, StampsTheEntryAsTheLogPaneShowsIt) {
  hid::LocalTime t;
  t.year = 2024, t.month = 3, t.day = 5, t.hour = 14, t.minute = 7, t.second = 9, t.milliseconds = 42;
  EXPECT_EQ(FormatLogEntry(t, "转换完成!"), "-----2024-03-05  14:07:09:042-----\r\n转换完成!\r\n\r\n");
  // A text that ends with CR LF is followed by two empty lines.
  EXPECT_EQ(FormatLogEntry(t, "x\r\n"), "-----2024-03-05  14:07:09:042-----\r\nx\r\n\r\n\r\n");
}

TEST(StatusBitmap, RedGreenAndYellowForEverythingElse) {
  const std::vector<std::pair<int, int>> cases = {{1, 132}, {2, 133}, {3, 136}, {0, 136}, {4, 136}, {-1, 136}};
  for (auto [status, bitmap] : cases) EXPECT_EQ(StatusBitmap(status), bitmap) << status;
}

// A window the worker and the test thread both touch.
class LockedWindow : public RecordingWindow {
 public:
  void AppendLog(std::string_view text) override {
    std::lock_guard<std::mutex> lock(mutex);
    RecordingWindow::AppendLog(text);
  }
  void SetStatus(int status) override {
    std::lock_guard<std::mutex> lock(mutex);
    RecordingWindow::SetStatus(status);
  }
  void EnableControl(int id, bool enable) override {
    std::lock_guard<std::mutex> lock(mutex);
    RecordingWindow::EnableControl(id, enable);
  }
  void SetControlText(int id, std::string_view text) override {
    std::lock_guard<std::mutex> lock(mutex);
    RecordingWindow::SetControlText(id, text);
  }
  std::mutex mutex;
};

// A window whose log holds the job at its first entry until the test opens
// it: the test then knows the job is running, whatever the machine's speed.
class GatedWindow : public LockedWindow {
 public:
  void AppendLog(std::string_view text) override {
    {
      std::unique_lock<std::mutex> lock(gate_);
      opened_.wait(lock, [this] { return open_; });
    }
    LockedWindow::AppendLog(text);
  }
  void Open() {
    std::lock_guard<std::mutex> lock(gate_);
    open_ = true;
    opened_.notify_all();
  }

 private:
  std::mutex gate_;
  std::condition_variable opened_;
  bool open_ = false;
};

// A dialog on the virtual scanner, its jobs on real worker threads.
class DialogOnScanner : public ScannerFixture {
 protected:
  void SetUp() override { Start(""); }
  LockedWindow window_;
  TempFolder folder;
};

class GatedDialogOnScanner : public ScannerFixture {
 protected:
  void SetUp() override { Start(""); }
  GatedWindow window_;
  TempFolder folder;
};

TEST_F(GatedDialogOnScanner, LoadDisablesItsControlsRunsTheJobAndEnablesThemAgain) {
  window_.path = folder.Write("list.txt", "Code\tName\n6901234567892\tWater\n");

  LoaderDialog dialog(window_, scanner());
  dialog.OnInitDialog();
  dialog.OnLoadFile();
  ASSERT_TRUE(dialog.JobRunning());  // held at its first log entry
  dialog.OnLoadFile();               // the button is disabled: a second click cannot start a second job
  window_.Open();
  dialog.WaitForJobs();
  EXPECT_FALSE(dialog.JobRunning());

  const auto events = window_.WithoutLabels();
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events[0], "disable:1002");
  EXPECT_EQ(events[1], "disable:1020");
  EXPECT_EQ(events[events.size() - 3], "status:2");
  EXPECT_EQ(events[events.size() - 2], "enable:1002");
  EXPECT_EQ(events[events.size() - 1], "enable:1020");
  EXPECT_EQ(std::count(events.begin(), events.end(), "log:有1条"), 1);
  EXPECT_EQ(scanner().Scan("6901234567892"), std::optional<std::string>("Name:Water\n"));
}

// Open stays usable during a load: a list picked then is for the next load,
// and the running job keeps reading the list it started with.
TEST_F(DialogOnScanner, PickingAFileDuringALoadLeavesTheRunningJobAlone) {
  window_.path = folder.Write("first.txt", "Code\tName\n6901234567892\tWater\n");
  const std::string next = folder.Write("next.txt", "Code\tName\n6901234567809\tMilk\n");

  LoaderDialog dialog(window_, scanner());
  dialog.OnInitDialog();
  dialog.OnLoadFile();
  do dialog.OnBrowse(next);  // as fast as the user-interface thread can
  while (dialog.JobRunning());
  dialog.WaitForJobs();

  EXPECT_EQ(window_.Of("status").back(), "2");
  EXPECT_EQ(scanner().Scan("6901234567892"), std::optional<std::string>("Name:Water\n"));
  EXPECT_EQ(scanner().Scan("6901234567809"), std::nullopt);
}

// The box's state when Load is clicked is the rule of that load.
TEST_F(DialogOnScanner, TheCheckBoxDecidesTheRuleOfTheNextLoad) {
  window_.path = folder.Write("short.txt", "Code\tName\n69012\tWater\n");
  LoaderDialog dialog(window_, scanner());
  dialog.OnInitDialog();
  dialog.OnLoadFile();
  dialog.WaitForJobs();
  EXPECT_EQ(window_.Of("status").back(), "1");
  dialog.OnCheck13(false);
  dialog.OnLoadFile();
  dialog.WaitForJobs();
  EXPECT_EQ(window_.Of("status").back(), "2");
  EXPECT_EQ(scanner().Scan("69012"), std::optional<std::string>("Name:Water\n"));
  dialog.OnCheck13(true);
  dialog.OnLoadFile();
  dialog.WaitForJobs();
  EXPECT_EQ(window_.Of("status").back(), "1");
}

// Each job's percentage starts at 0%: not the 100% of the load before it
// beside a later failure, not the 31% of a load the scanner was pulled from.
TEST_F(DialogOnScanner, EveryJobStartsItsPercentageAtNought) {
  window_.path = folder.Write("list.txt", "Code\tName\n6901234567892\tWater\n");
  LoaderDialog dialog(window_, scanner());
  dialog.OnInitDialog();
  dialog.OnLoadFile();
  dialog.WaitForJobs();
  ASSERT_EQ(window_.Of("text").back(), "1014:100%");
  const auto labelAfter = [this](std::size_t from) {
    for (std::size_t i = from; i < window_.events.size(); ++i)
      if (window_.events[i].rfind("text:1014:", 0) == 0) return window_.events[i];
    return std::string("no label");
  };
  // A list that fails before any download: the label says 0%, not 100%.
  window_.path = folder.Write("bad.txt", "Code\tName\n69012\tWater\n");
  std::size_t from = window_.events.size();
  dialog.OnLoadFile();
  dialog.WaitForJobs();
  EXPECT_EQ(window_.Of("status").back(), "1");
  EXPECT_EQ(labelAfter(from), "text:1014:0%");
  EXPECT_EQ(window_.Of("text").back(), "1014:0%");
  // The erase job too.
  from = window_.events.size();
  dialog.OnEraseLoadedData();
  dialog.WaitForJobs();
  EXPECT_EQ(labelAfter(from), "text:1014:0%");
}

TEST_F(DialogOnScanner, BrowseSetsThePath) {
  LoaderDialog dialog(window_, scanner());
  dialog.OnBrowse("/tmp/价格表.txt");
  EXPECT_EQ(window_.events, std::vector<std::string>{"text:1000:/tmp/价格表.txt"});
}

}  // namespace
