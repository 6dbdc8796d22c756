// Win32JobWindow between a worker thread and a window of this thread: the
// real message numbers, the sender's UTF-8 text behind lParam, each call
// back only when the window has handled it, and the controls the jobs touch.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "app/win32/program_name.h"
#include "app/win32/win32_job_window.h"
#include "inspector/message_boxes.h"
#include "inspector/window_probe.h"

namespace {

// One job message as the window procedure saw it. The text is a copy, so it can be checked after
// the sender's string is gone.
struct Received {
  UINT message;
  WPARAM wParam;
  std::string text;  // the sender's string, for 1224 and 1225
  DWORD thread;
};

// A window procedure has no fixture to refer to, so SetUp points this at the running test's list
// and TearDown clears it.
std::vector<Received>* g_received = nullptr;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SHOW_MESSAGE || message == WM_APPEND_LOG)
    g_received->push_back({message, wParam, SentText(lParam), GetCurrentThreadId()});
  else if (message == WM_SET_STATUS)
    g_received->push_back({message, wParam, lParam ? "lParam set" : "", GetCurrentThreadId()});
  else return DefWindowProcW(window, message, wParam, lParam);
  return 0;
}

class JobWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    g_received = &received;
    WNDCLASSW type{};
    type.lpfnWndProc = RecordingProc;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"RecordingDialog";
    // The class stays registered between tests, so registering it again in the same process fails
    // and the first registration serves; the result that matters is that of CreateWindowExW.
    RegisterClassW(&type);
    window = CreateWindowExW(0, L"RecordingDialog", L"", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                             type.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    for (auto [controlClass, id] : {std::pair{L"Edit", 1000}, {L"Static", 1014}, {L"Button", 1002}})
      ASSERT_NE(CreateWindowExW(0, controlClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 80, 20, window,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr),
                nullptr);
    // Attached last, once the window and its controls exist.
    jobWindow.Attach(window);
  }
  void TearDown() override {
    // Destroying the window still calls RecordingProc, so the list is cleared only afterwards.
    DestroyWindow(window);
    g_received = nullptr;
  }
  // Runs `job` on a worker while this thread handles the window's messages.
  void RunOnWorker(const std::function<void()>& job) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
      job();
      done = true;
    });
    // The job's calls wait for this thread to handle their messages, so joining at once would
    // block both threads.
    while (!done) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      // The wait ends after 10 ms at the latest, so that `done` is noticed even when no message
      // arrives.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    worker.join();
  }

  std::vector<Received> received;
  HWND window = nullptr;
  Win32JobWindow jobWindow;
};

TEST_F(JobWindowTest, EachCallIsHandledOnTheWindowsThreadBeforeItReturns) {
  std::vector<std::size_t> handledWhenBack;
  RunOnWorker([&] {
    jobWindow.ShowMessage("烧录超时!");
    // Taken on the worker right after each call: a call that returned before the window had
    // handled its message could leave the count one short.
    handledWhenBack.push_back(received.size());
    jobWindow.AppendLog(std::string("转换完成!"));
    handledWhenBack.push_back(received.size());
    jobWindow.SetStatus(3);
    handledWhenBack.push_back(received.size());
  });
  EXPECT_EQ(handledWhenBack, (std::vector<std::size_t>{1, 2, 3}));
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0].message, 1224u);
  EXPECT_EQ(received[0].text, "烧录超时!");
  EXPECT_EQ(received[1].message, 1225u);
  EXPECT_EQ(received[1].text, "转换完成!");
  EXPECT_EQ(received[2].message, 1226u);
  EXPECT_EQ(received[2].wParam, 3u);
  EXPECT_EQ(received[2].text, "") << "lParam is not used";
  for (const Received& r : received) {
    // RunOnWorker pumps messages on the test's own thread, which created the window, so that is
    // the thread each message must arrive on.
    EXPECT_EQ(r.thread, GetCurrentThreadId());
    if (r.message != 1226u) {
      EXPECT_EQ(r.wParam, 0u);
    }
  }
}

TEST_F(JobWindowTest, WorkerSetsReadsAndEnablesTheControls) {
  SetDlgItemTextW(window, 1000, L"Z:\\价目\\列表.txt");
  std::string path;
  // Starts as true so that the check for false passes only if the job really saw the button
  // disabled.
  bool enabledBetween = true;
  RunOnWorker([&] {
    jobWindow.SetControlText(1014, "37%");
    path = jobWindow.ControlText(1000);
    jobWindow.EnableControl(1002, false);
    // Read inside the job, right after the call, to show that the change is in place when
    // EnableControl returns.
    enabledBetween = IsWindowEnabled(GetDlgItem(window, 1002)) != FALSE;
  });
  EXPECT_EQ(probe::ControlText(window, 1014), L"37%");
  EXPECT_EQ(path, "Z:\\价目\\列表.txt");
  EXPECT_FALSE(enabledBetween);
  RunOnWorker([&] { jobWindow.EnableControl(1002, true); });
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, 1002)));
  EXPECT_TRUE(received.empty()) << "no job message for a control";
}

TEST_F(JobWindowTest, UnownedMessageIsABoxWithoutOwnerUnderTheProgramsName) {
  // RunOnWorker does not fit here: this thread has to find the box and answer it while the worker
  // is held inside the call.
  std::thread worker([&] { jobWindow.ShowUnownedMessage("拒绝访问。"); });
  probe::ShownBox box;
  const bool shown = probe::WaitForMessageBox(GetCurrentProcessId(), window, 20000, box);
  if (shown) {
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.caption, ProgramName());
    EXPECT_EQ(box.text, L"拒绝访问。");
    EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
    EXPECT_TRUE(probe::AnswerOk(box, 20000));
  }
  // Joined before the ASSERT, which leaves the function when it fails; destroying a thread that is
  // still joinable would end the whole test program.
  worker.join();
  ASSERT_TRUE(shown);
  EXPECT_TRUE(received.empty()) << "not through the dialog";
}

}  // namespace
