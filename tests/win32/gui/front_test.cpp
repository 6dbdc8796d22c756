// The Win32 pieces the two dialog programs share, on their own: the file
// picker's filter, the minimised icon's place, UTF-8 and UTF-16, the
// program's name and the deferred close.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "loader/ui/loader_dialog.h"
#include "app/win32/deferred_close.h"
#include "app/win32/file_filter.h"
#include "app/win32/iconic_paint.h"
#include "app/win32/program_name.h"
#include "format/text_encoding.h"

namespace {

using namespace std::string_literals;

TEST(OpenFileFilter, LoaderFilterGivesThreeChoicesEndedByTwoNuls) {
  // The s suffix matters: it makes a string that keeps its embedded NULs, where a plain literal
  // would be compared only up to the first one. The list is label, NUL, pattern, NUL for each
  // choice, and one more NUL ends it.
  EXPECT_EQ(OpenFileFilter(FILE_DIALOG_FILTER),
            L"(*.txt)\0*.txt\0(*.fw)\0*.fw\0所有文件(*.*)\0*.*\0(*.csv)\0*.csv\0(*.xlsx *.ods)\0*.xlsx;*.ods\0\0"s);
}

TEST(OpenFileFilter, ListWithoutClosingBarsStillEndsInTwoNuls) {
  // No bar follows the last pattern here, yet the result has the same ending as a list that closes
  // with one. The empty filter also gives two NULs, so a reader of the list finds its end at once.
  EXPECT_EQ(OpenFileFilter("Text|*.txt"), L"Text\0*.txt\0\0"s);
  EXPECT_EQ(OpenFileFilter(""), L"\0\0"s);
}

struct OriginCase {
  int client, icon, origin;
};

class IconOriginTable : public testing::TestWithParam<OriginCase> {};

TEST_P(IconOriginTable, CentresWithTheRoundingOfTheFormula) {
  // The rows agree with (client - icon + 1) / 2 in int division: 35 and 32 give 4 / 2 = 2, 160 and
  // 32 give 129 / 2 = 64, and 0 and 32 give -31 / 2 = -15, where rounding down would give -16.
  EXPECT_EQ(IconOrigin(GetParam().client, GetParam().icon), GetParam().origin);
}

INSTANTIATE_TEST_SUITE_P(Extents, IconOriginTable,
                         testing::Values(OriginCase{35, 32, 2},  // 3 pixels wider than the icon
                                         OriginCase{32, 32, 0}, OriginCase{33, 32, 1}, OriginCase{160, 32, 64},
                                         OriginCase{161, 32, 65},
                                         OriginCase{0, 32, -15},  // narrower: rounds toward zero
                                         OriginCase{10, 32, -10}));

TEST(WideText, ChineseSurvivesBothWays) {
  const std::string utf8 = "完成！！ 烧录超时! 所有文件(*.*)";
  const std::wstring wide = WideFromUtf8(utf8);
  EXPECT_EQ(wide, L"完成！！ 烧录超时! 所有文件(*.*)");
  EXPECT_EQ(Utf8FromWide(wide), utf8);
}

TEST(WideText, BrokenUtf8ShowsAReplacementCharacter) {
  // The literal is split because a hex escape takes every hex digit after it: "\xFFb" would be
  // read as one escape.
  EXPECT_EQ(WideFromUtf8("a\xFF"
                         "b"),
            L"a\uFFFDb");
  EXPECT_EQ(WideFromUtf8(""), L"");
}

// The expected name is that of the test executable itself, so renaming that program breaks this
// test.
TEST(ProgramName, IsTheFileNameWithoutFolderOrExtension) { EXPECT_EQ(ProgramName(), L"dialog_resource_tests"); }

// DeferredClose on a message-only window, whose timer works without a display.
class DeferredCloseTest : public testing::Test {
 protected:
  // The window is made by its member initialiser, before SetUp runs; a failed assertion here skips
  // the test's body.
  void SetUp() override { ASSERT_NE(window, nullptr); }
  void TearDown() override { DestroyWindow(window); }

  // The next timer message of the window; 0 when none comes.
  WPARAM NextTimer() {
    MSG msg;
    // Waits up to 500 times 5 ms, about 2.5 seconds. The message is taken from the queue but not
    // dispatched, so the test itself hands the timer's id to JobEnded.
    for (int i = 0; i < 500; ++i) {
      if (PeekMessageW(&msg, window, WM_TIMER, WM_TIMER, PM_REMOVE)) return msg.wParam;
      Sleep(5);
    }
    return 0;
  }
  bool TimerMessageQueued() {
    MSG msg;
    Sleep(60);  // three periods of the pending close's timer
    return PeekMessageW(&msg, window, WM_TIMER, WM_TIMER, PM_REMOVE) != FALSE;
  }

  // Members are built in this order: close comes last because its callback reads running.
  HWND window = CreateWindowExW(0, L"Static", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  std::atomic<bool> running{false};
  DeferredClose close{[this] { return running.load(); }};
};

TEST_F(DeferredCloseTest, ClosesAtOnceWhenNoJobRuns) {
  EXPECT_TRUE(close.MayCloseNow(window));
  EXPECT_FALSE(close.Pending());
  EXPECT_FALSE(TimerMessageQueued());
}

TEST_F(DeferredCloseTest, WaitsForTheJobThenSaysCloseOnce) {
  running = true;
  EXPECT_FALSE(close.MayCloseNow(window));
  EXPECT_TRUE(close.Pending());
  const WPARAM timer = NextTimer();
  ASSERT_NE(timer, 0u);
  // JobEnded must say no while either condition fails: the job still runs, or the id is another
  // timer's. Only the pending timer's id after the job's end gives true, and that ends the pending
  // state.
  EXPECT_FALSE(close.JobEnded(window, timer)) << "the job still runs";
  EXPECT_FALSE(close.JobEnded(window, timer + 1)) << "another timer";
  running = false;
  EXPECT_FALSE(close.JobEnded(window, timer + 1)) << "another timer";
  EXPECT_TRUE(close.JobEnded(window, timer));
  EXPECT_FALSE(close.Pending());
  EXPECT_FALSE(close.JobEnded(window, timer)) << "only once";
  EXPECT_FALSE(TimerMessageQueued()) << "its timer has stopped";
}

TEST_F(DeferredCloseTest, SecondCloseWhileWaitingKeepsOneTimer) {
  running = true;
  EXPECT_FALSE(close.MayCloseNow(window));
  EXPECT_FALSE(close.MayCloseNow(window));
  const WPARAM timer = NextTimer();
  running = false;
  EXPECT_TRUE(close.JobEnded(window, timer));
  // One JobEnded was enough to silence the window, so the second MayCloseNow left no extra timer
  // behind.
  EXPECT_FALSE(TimerMessageQueued());
}

}  // namespace
