// Tessaloom.exe driven from outside on its own display, with the virtual
// scanner: a silent success that sets the scanner's clock, every failure's
// boxes in order, clicks while a job runs, Escape and a close while a box
// is up.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/close_pending.h"
#include "inspector/message_boxes.h"
#include "inspector/screenshot.h"
#include "inspector/window_probe.h"
#include "program_under_test.h"

namespace {

constexpr int UPDATE_TIME_BUTTON = 1002;
constexpr wchar_t TITLE[] = L"Ferrowind";
constexpr wchar_t CAPTION[] = L"Tessaloom";
constexpr DWORD CLICK_AGAIN_MS = 500;

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool HasLineStarting(const std::vector<std::string>& lines, const std::string& start) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(start, 0) == 0; });
}

class ClockDialogTest : public testing::Test {
 protected:
  void Open(const std::wstring& scanner) {
    ASSERT_TRUE(program.Start(TESSALOOM_EXE, {scanner}));
    dialog = program.WaitForDialog(TITLE);
    ASSERT_NE(dialog, nullptr);
  }
  // The next box: an OK box of the dialog under the program's name.
  void ExpectBox(const std::wstring& text, probe::ShownBox& box) {
    ASSERT_TRUE(probe::WaitForMessageBox(program.ProcessId(), dialog, BOX_WAIT_MS, box)) << "no box";
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.caption, CAPTION);
    EXPECT_EQ(box.owner, dialog);
    EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
  }
  // A click just after a job's last box may come before the job has quite
  // ended, and is then ignored: click until the first box of a new job shows.
  void ClickUntilABoxShows() {
    probe::ShownBox box;
    ASSERT_TRUE(probe::WaitUntil(
        [&] {
          return probe::Click(dialog, UPDATE_TIME_BUTTON) &&
                 probe::WaitForMessageBox(program.ProcessId(), dialog, CLICK_AGAIN_MS, box);
        },
        BOX_WAIT_MS));
  }
  void AnswerBoxes(const std::vector<std::wstring>& texts) {
    for (const std::wstring& text : texts) {
      SCOPED_TRACE(testing::Message() << "box " << &text - texts.data());
      probe::ShownBox box;
      ExpectBox(text, box);
      ASSERT_TRUE(probe::AnswerOk(box, BOX_WAIT_MS));
    }
  }
  // Closes the dialog; the program must end with no box shown meanwhile.
  void CloseAndWaitForTheEnd() {
    PostMessageW(dialog, WM_CLOSE, 0, 0);
    DWORD code = 1;
    bool boxSeen = false;
    ASSERT_TRUE(probe::WaitUntil(
        [&] {
          boxSeen = boxSeen || !probe::MessageBoxes(program.ProcessId(), dialog).empty();
          return boxSeen || program.WaitForExit(code, 0);
        },
        JOB_END_MS));
    ASSERT_FALSE(boxSeen) << "a box appeared";
    EXPECT_EQ(code, 0u);
  }

  ProgramUnderTest program;
  HWND dialog = nullptr;
};

struct ClockSuccess {
  const char* name;
  std::wstring scanner;
};

void PrintTo(const ClockSuccess& c, std::ostream* out) { *out << c.name; }

class ClockSetsTheScanner : public ClockDialogTest, public testing::WithParamInterface<ClockSuccess> {};

TEST_P(ClockSetsTheScanner, SilentlyAndWithTheComputersTime) {
  Open(GetParam().scanner);
  ASSERT_TRUE(probe::Click(dialog, UPDATE_TIME_BUTTON));
  EXPECT_TRUE(
      probe::SaveScreenshot(dialog, ArtifactPath(Wide(std::string("tessaloom-after-") + GetParam().name + ".bmp"))));
  CloseAndWaitForTheEnd();
  const std::vector<std::string> lines = program.VirtualLines();
  EXPECT_TRUE(Has(lines, "[virtual] clock=2024-03-05T14:07:09 weekday=2")) << "the scanner's clock was not set";
  EXPECT_TRUE(Has(lines, CLEAN_SUMMARY));
}

INSTANTIATE_TEST_SUITE_P(Modes, ClockSetsTheScanner,
                         testing::Values(ClockSuccess{"NormalMode", L"--virtual=normal,clock=2024-03-05T14:07:09"},
                                         ClockSuccess{"DirectMode", L"--virtual=direct,clock=2024-03-05T14:07:09"}),
                         [](const testing::TestParamInfo<ClockSuccess>& p) { return p.param.name; });

struct ClockFailure {
  const char* name;
  std::wstring scanner;
  std::vector<std::wstring> boxes;
  const char* clockLine;  // how the scanner's clock line begins at the end
};

void PrintTo(const ClockFailure& c, std::ostream* out) { *out << c.name; }

class ClockFails : public ClockDialogTest, public testing::WithParamInterface<ClockFailure> {};

TEST_P(ClockFails, WithItsBoxesInOrderAndANewJobOnTheNextClick) {
  Open(GetParam().scanner);
  ASSERT_TRUE(probe::Click(dialog, UPDATE_TIME_BUTTON));
  AnswerBoxes(GetParam().boxes);
  // Once the job has ended, the next click runs it again from the start.
  ClickUntilABoxShows();
  AnswerBoxes(GetParam().boxes);
  CloseAndWaitForTheEnd();
  const std::vector<std::string> lines = program.VirtualLines();
  const std::string clock = GetParam().clockLine;
  EXPECT_TRUE(HasLineStarting(lines, clock)) << "no line beginning " << clock;
  EXPECT_TRUE(Has(lines, CLEAN_SUMMARY));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ClockFails,
    testing::Values(ClockFailure{"NoScanner", L"--virtual=absent", {L"未找到设备"}, "[virtual] clock=none"},
                    ClockFailure{"NoAnswer",
                                 L"--virtual=normal,mute-after=0,clock=2024-03-05T14:07:09",
                                 {L"烧录超时!", L"Check failed!"},
                                 "[virtual] clock=2024-03-05T14:07:"},  // each job's write arrived
                    ClockFailure{
                        "WriteNeverEnds", L"--virtual=normal,stall-after=0", {L"烧录超时!"}, "[virtual] clock=none"}),
    [](const testing::TestParamInfo<ClockFailure>& p) { return p.param.name; });

TEST_F(ClockDialogTest, ClickWhileABoxIsUpStartsNoSecondJob) {
  Open(L"--virtual=absent");
  ASSERT_TRUE(probe::Click(dialog, UPDATE_TIME_BUTTON));
  probe::ShownBox box;
  ExpectBox(L"未找到设备", box);
  EXPECT_TRUE(probe::SaveScreenshot(box.window, ArtifactPath(L"tessaloom-no-scanner-box.bmp")));
  ASSERT_TRUE(probe::Click(dialog, UPDATE_TIME_BUTTON));  // the job still waits for the box
  ASSERT_TRUE(probe::AnswerOk(box, BOX_WAIT_MS));
  CloseAndWaitForTheEnd();  // a second job would show a second box
}

TEST_F(ClockDialogTest, EscapeClosesTheDialogAndEndsTheProgram) {
  Open(L"--virtual");
  ASSERT_TRUE(probe::PostKey(dialog, UPDATE_TIME_BUTTON, VK_ESCAPE));
  DWORD code = 1;
  ASSERT_TRUE(program.WaitForExit(code));
  EXPECT_EQ(code, 0u);
  const std::vector<std::string> lines = program.VirtualLines();
  EXPECT_TRUE(Has(lines, "[virtual] clock=none")) << "no job ran";
  EXPECT_TRUE(Has(lines, CLEAN_SUMMARY)) << "closed, not killed";
}

TEST_F(ClockDialogTest, CloseWhileABoxIsUpLetsTheJobFinishFirst) {
  Open(L"--virtual=normal,mute-after=0,clock=2024-03-05T14:07:09");
  ASSERT_TRUE(probe::Click(dialog, UPDATE_TIME_BUTTON));
  probe::ShownBox first;
  ExpectBox(L"烧录超时!", first);
  PostMessageW(dialog, WM_CLOSE, 0, 0);
  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(probe::WaitTillPostedTaken(dialog, UPDATE_TIME_BUTTON, BOX_WAIT_MS));
  ASSERT_TRUE(IsWindow(dialog)) << "closed under a running job";
  EXPECT_EQ(probe::Text(dialog), std::wstring(TITLE) + Wide(CLOSE_PENDING_TITLE_SUFFIX))
      << "once, and a sign of the close";
  ASSERT_TRUE(probe::AnswerOk(first, BOX_WAIT_MS));
  // The worker still reaches the dialog: its second box comes.
  probe::ShownBox second;
  ExpectBox(L"Check failed!", second);
  ASSERT_TRUE(probe::AnswerOk(second, BOX_WAIT_MS));
  DWORD code = 1;
  ASSERT_TRUE(program.WaitForExit(code));
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(Has(program.VirtualLines(), CLEAN_SUMMARY));
}

// The keyboard once UpdateTime has started a job, by a click or by Space,
// during the job and after it: the dialog's thread keeps a focus window,
// and Escape typed on the keyboard ends the program, after the job has
// ended when it comes during one. Keys and clicks come from the X server.

class ClockKeyboard : public ClockDialogTest, public testing::WithParamInterface<KeyboardCase> {
 protected:
  // The trace shows the job's one report and its answer as they pass.
  bool TraceHas(const char* direction) const { return HasLineStarting(program.VirtualLines(), direction); }
};

TEST_P(ClockKeyboard, KeepsAFocusAndEscapeEndsTheProgram) {
  ASSERT_TRUE(probe::XdotoolInstalled()) << "xdotool is not installed (scripts/install-deps.sh)";
  // During the job the answer takes seconds on the steady clock.
  Open(GetParam().afterTheJob ? L"--virtual=normal,trace,clock=2024-03-05T14:07:09"
                              : L"--virtual=normal,realtime,latency=4000,trace,clock=2024-03-05T14:07:09");
  ASSERT_TRUE(probe::BringToFront(dialog));
  const HWND button = GetDlgItem(dialog, UPDATE_TIME_BUTTON);
  if (GetParam().bySpace) {
    ASSERT_TRUE(probe::WaitUntil([&] { return probe::FocusOfThread(dialog) == button; }, BOX_WAIT_MS))
        << "the dialog does not open with the focus on its button";
    ASSERT_TRUE(probe::TypeKey(L"space"));
  } else {
    // On a loaded machine the first click may come before the dialog takes
    // the mouse: click again until the job's report shows.
    ASSERT_TRUE(probe::WaitUntil(
        [&] {
          return probe::ClickWithMouse(dialog, UPDATE_TIME_BUTTON) &&
                 probe::WaitUntil([&] { return TraceHas("[out]"); }, 2000);
        },
        JOB_END_MS));
  }
  ASSERT_TRUE(probe::WaitUntil([&] { return TraceHas("[out]"); }, JOB_END_MS)) << "no job started";
  if (GetParam().afterTheJob) {
    ASSERT_TRUE(probe::WaitUntil([&] { return TraceHas("[in]"); }, JOB_END_MS));
  } else {
    ASSERT_FALSE(TraceHas("[in]")) << "the job had ended";
  }
  const HWND focus = probe::FocusOfThread(dialog);
  EXPECT_NE(focus, nullptr) << "the keyboard reaches no control";
  EXPECT_TRUE(focus == nullptr || IsWindowEnabled(focus)) << "the focus is on a disabled control";
  ASSERT_TRUE(probe::TypeKey(L"Escape"));
  if (!GetParam().afterTheJob) {
    // Taken at once, and shown, but the close waits for the job.
    ASSERT_TRUE(probe::WaitUntil([&] { return probe::Text(dialog) != TITLE; }, BOX_WAIT_MS)) << "Escape was not taken";
    EXPECT_EQ(probe::Text(dialog), std::wstring(TITLE) + Wide(CLOSE_PENDING_TITLE_SUFFIX));
  }
  DWORD code = 1;
  ASSERT_TRUE(program.WaitForExit(code)) << "Escape did not end the program";
  EXPECT_EQ(code, 0u);
  const std::vector<std::string> lines = program.VirtualLines();
  EXPECT_TRUE(HasLineStarting(lines, "[virtual] clock=2024-03-05T14:07:")) << "the job did not set the clock";
  EXPECT_TRUE(Has(lines, CLEAN_SUMMARY));
}

INSTANTIATE_TEST_SUITE_P(StartAndMoment, ClockKeyboard, KEYBOARD_CASES, KeyboardCaseName);

// Without --virtual the program looks among the system's own HID devices;
// wine's mouse and keyboard are no scanner.
TEST_F(ClockDialogTest, WithoutOptionsItSearchesTheSystemsHidDevices) {
  ASSERT_TRUE(program.Start(TESSALOOM_EXE, {}));
  dialog = program.WaitForDialog(TITLE);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(probe::Click(dialog, UPDATE_TIME_BUTTON));
  AnswerBoxes({L"未找到设备"});
  CloseAndWaitForTheEnd();
  EXPECT_TRUE(program.VirtualLines().empty()) << "no virtual scanner";
}

TEST_F(ClockDialogTest, OnlyUpdateTimeIsShownUnderTheNewTitle) {
  Open(L"--virtual");
  EXPECT_EQ(probe::Text(dialog), TITLE);
  std::vector<int> shown;
  for (const probe::Control& c : probe::ListControls(dialog))
    if (c.visible) shown.push_back(c.id);
  EXPECT_EQ(shown, std::vector<int>{UPDATE_TIME_BUTTON});
  EXPECT_EQ(probe::ControlText(dialog, UPDATE_TIME_BUTTON), L"UpdateTime");
}

}  // namespace
