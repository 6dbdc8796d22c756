// The running dialogs of both programs, control by control, against their
// templates: what the user sees when the program has started.
#include <gtest/gtest.h>

#include <cstdlib>

#include "expected_dialogs.h"
#include "inspector/window_probe.h"
#include "program_under_test.h"

namespace {

// What the system itself adds to a dialog's frame when it shows it.
constexpr DWORD SYSTEM_DIALOG_BITS = WS_CLIPSIBLINGS | DS_3DLOOK;

class LiveTemplate : public testing::TestWithParam<ExpectedDialog> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(program.Start(GetParam().exe, {L"--virtual"}));
    dialog = program.WaitForDialog(GetParam().title);
    ASSERT_NE(dialog, nullptr) << "no dialog titled as expected";
  }
  ProgramUnderTest program;
  HWND dialog = nullptr;
};

TEST_P(LiveTemplate, FrameIsTheTemplatesUnderItsTitle) {
  EXPECT_EQ(probe::Text(dialog), GetParam().title);
  const auto style = static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE));
  EXPECT_EQ(style & ~SYSTEM_DIALOG_BITS, DIALOG_STYLE) << std::hex << style;
  EXPECT_TRUE(GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW);
  EXPECT_EQ(GetParent(dialog), nullptr);
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), nullptr);
}

// Not in the screen's top-left corner: in the middle of the work area.
TEST_P(LiveTemplate, OpensCentredOnTheWorkArea) {
  RECT work{}, frame{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  ASSERT_TRUE(GetWindowRect(dialog, &frame));
  EXPECT_LE(std::abs((frame.left + frame.right) - (work.left + work.right)), 1) << frame.left << " to " << frame.right;
  EXPECT_LE(std::abs((frame.top + frame.bottom) - (work.top + work.bottom)), 1) << frame.top << " to " << frame.bottom;
}

TEST_P(LiveTemplate, ControlsStandWhereTheTemplatePutsThem) {
  int baseX = 0, baseY = 0;
  ASSERT_TRUE(probe::DialogBaseUnits(dialog, GetParam().cx, GetParam().cy, baseX, baseY));
  const std::vector<probe::Control> live = probe::ListControls(dialog);
  const std::vector<ExpectedControl>& want = GetParam().controls;
  ASSERT_EQ(live.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i) + ", control " + std::to_string(want[i].id));
    const probe::Control& got = live[i];
    EXPECT_EQ(static_cast<short>(got.id), want[i].id);
    EXPECT_EQ(_wcsicmp(got.className.c_str(), ClassNameOf(want[i].classOrdinal)), 0) << got.className.c_str();
    EXPECT_EQ(got.text, want[i].text);
    EXPECT_EQ(got.visible, want[i].visible);
    EXPECT_EQ(got.rect.left, MulDiv(want[i].x, baseX, 4));
    EXPECT_EQ(got.rect.top, MulDiv(want[i].y, baseY, 8));
    EXPECT_EQ(got.rect.right - got.rect.left, MulDiv(want[i].cx, baseX, 4));
    EXPECT_EQ(got.rect.bottom - got.rect.top, MulDiv(want[i].cy, baseY, 8));
  }
}

TEST_P(LiveTemplate, ControlsKeepTheTemplatesStyles) {
  const std::vector<probe::Control> live = probe::ListControls(dialog);
  const std::vector<ExpectedControl>& want = GetParam().controls;
  ASSERT_EQ(live.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("control " + std::to_string(want[i].id));
    // A bordered edit in a 3-D dialog gets a sunken client edge instead of
    // the flat border; everything else stays as the template has it.
    DWORD expected = want[i].style;
    if (want[i].classOrdinal == CLASS_EDIT && (GetWindowLongW(live[i].window, GWL_EXSTYLE) & WS_EX_CLIENTEDGE))
      expected &= ~static_cast<DWORD>(WS_BORDER);
    EXPECT_EQ(live[i].style, expected) << std::hex << live[i].style << " instead of " << expected;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, LiveTemplate, testing::Values(LoaderDialogTemplate(), ClockDialogTemplate()),
                         [](const testing::TestParamInfo<ExpectedDialog>& p) { return p.param.program; });

}  // namespace
