/*
 * Checks two pieces that let a dialog live beside a worker thread. In the first tests
 * MakeEveryCall drives a QtJobWindow, which hands the calls on to GuiSide; that records each event
 * with the thread it arrived on, to be compared with EVERY_CALL. The calls come once from a
 * worker, while this thread runs the event loop, and once from this thread itself. The last tests
 * close a JobDialog with and without a running job and follow how DeferredClose holds the close
 * back.
 */
#include "app/qt/qt_job_window.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QThread>
#include <atomic>
#include <mutex>
#include <thread>

#include "app/qt/deferred_close.h"
#include "loader/job_status.h"
#include "qt_test_support.h"

namespace {

// The dialog's side: what arrives, and on which thread.
class GuiSide : public JobWindow {
 public:
  void ShowMessage(std::string_view text) override { Record("message:" + std::string(text)); }
  void ShowUnownedMessage(std::string_view text) override { Record("unowned:" + std::string(text)); }
  void AppendLog(std::string_view text) override { Record("log:" + std::string(text)); }
  void SetStatus(int status) override { Record("status:" + std::to_string(status)); }
  void SetControlText(int id, std::string_view text) override {
    Record("text:" + std::to_string(id) + ":" + std::string(text));
  }
  std::string ControlText(int id) override {
    Record("read:" + std::to_string(id));
    return "/tmp/价格表.txt";
  }
  void EnableControl(int id, bool enable) override { Record((enable ? "enable:" : "disable:") + std::to_string(id)); }

  // Returns a copy made under the lock, since the worker reads the list while events are recorded
  // on the GUI thread.
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  std::vector<QThread*> Threads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return threads_;
  }

 private:
  // One lock covers both lists, so entry i of threads_ belongs to entry i of events_.
  void Record(std::string event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(event));
    threads_.push_back(QThread::currentThread());
  }
  std::mutex mutex_;
  std::vector<std::string> events_;
  std::vector<QThread*> threads_;
};

const std::vector<std::string> EVERY_CALL = {"message:烧录超时!", "unowned:The operation timed out.",
                                             "log:转换完成!\r\n", "status:3",
                                             "text:1014:37%",     "read:1000",
                                             "disable:1002",      "enable:1020"};

// Makes every call once, as a job would; `afterEach` sees how many events
// the dialog's side holds when each call has returned.
std::string MakeEveryCall(JobWindow& window, const std::function<void(std::size_t)>& afterEach) {
  const std::string message = "烧录超时!";  // the caller's own texts, as the jobs pass them
  window.ShowMessage(message);
  afterEach(1);
  window.ShowUnownedMessage("The operation timed out.");
  afterEach(2);
  // The temporary string dies at the end of this statement, so its view is still valid on the
  // dialog's side only if the call is handled before it returns.
  window.AppendLog(std::string("转换完成!\r\n"));
  afterEach(3);
  window.SetStatus(STATUS_BUSY);
  afterEach(4);
  window.SetControlText(1014, "37%");
  afterEach(5);
  std::string read = window.ControlText(1000);
  afterEach(6);
  window.EnableControl(1002, false);
  afterEach(7);
  window.EnableControl(1020, true);
  afterEach(8);
  return read;
}

TEST(QtJobWindow, CarriesAWorkersCallsToTheGuiThreadAndReturnsWhenTheyAreHandled) {
  GuiSide gui;
  QtJobWindow window(gui);
  std::atomic<bool> done{false};
  // This list and the text read are written by the worker and looked at here after join(), so they
  // need no lock; the flag is polled while the worker runs and is atomic for that.
  std::vector<std::size_t> seenAfterCall;
  std::string read;
  std::thread worker([&] {
    read = MakeEveryCall(window, [&](std::size_t) { seenAfterCall.push_back(gui.Events().size()); });
    done = true;
  });
  // The worker waits for each call to be handled by this thread's event loop, so the loop has to
  // run before join(); joining first would leave both threads waiting.
  const bool finished = RunUntil([&] { return done.load(); });
  worker.join();
  ASSERT_TRUE(finished);

  EXPECT_EQ(gui.Events(), EVERY_CALL);
  for (QThread* thread : gui.Threads()) EXPECT_EQ(thread, QThread::currentThread());
  // Each call had been handled when it returned: the worker never ran ahead.
  EXPECT_EQ(seenAfterCall, (std::vector<std::size_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(read, "/tmp/价格表.txt");
}

TEST(QtJobWindow, RunsTheGuiThreadsOwnCallsAtOnce) {
  // No event loop runs here: a queued call would never be handled.
  GuiSide gui;
  QtJobWindow window(gui);
  std::vector<std::size_t> seenAfterCall;
  const std::string read = MakeEveryCall(window, [&](std::size_t) { seenAfterCall.push_back(gui.Events().size()); });
  EXPECT_EQ(gui.Events(), EVERY_CALL);
  EXPECT_EQ(seenAfterCall, (std::vector<std::size_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(read, "/tmp/价格表.txt");
}

// A dialog whose job is a flag the test lowers.
class JobDialog : public QDialog {
 public:
  JobDialog()
      : close_(
            *this, [this] { return running.load(); }, [this] { ++joins; }) {}
  // Closing a visible QDialog goes through reject(), so this override catches close() as well.
  // While Defer() returns true the base class is not called and the dialog stays up.
  void reject() override {
    if (close_.Defer()) return;
    QDialog::reject();
  }
  bool Pending() const { return close_.Pending(); }
  std::atomic<bool> running{false};
  int joins = 0;

 private:
  // Declared after running and joins, which its callbacks use, so it is built after them and
  // destroyed before them.
  DeferredClose close_;
};

TEST(DeferredClose, ClosesAtOnceWithoutAJob) {
  JobDialog dialog;
  dialog.show();
  dialog.close();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_FALSE(dialog.Pending());
  EXPECT_EQ(dialog.joins, 0);
}

TEST(DeferredClose, KeepsTheDialogUpUntilTheJobHasEndedThenClosesIt) {
  JobDialog dialog;
  dialog.running = true;
  dialog.show();
  dialog.close();
  dialog.reject();  // a second request changes nothing
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(dialog.Pending());
  // Still up while the job goes on.
  int turns = 0;
  // The condition is tested once per pass, so the fifth test ends the wait after four batches of
  // events.
  RunUntil([&] { return ++turns == 5; });
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.joins, 0);

  dialog.running = false;
  EXPECT_TRUE(RunUntil([&] { return !dialog.isVisible(); }));
  EXPECT_EQ(dialog.joins, 1);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_FALSE(dialog.Pending());
}

}  // namespace
