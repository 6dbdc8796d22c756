// Both programs on a display scaled as a user scales it (150 % or 200 %:
// WINE_TEST_DPI, with a screen to match, WINE_TEST_SCREEN): the dialog on
// the work area, every control inside it, and the loader's lamp drawn at the
// scale of the controls around it. The dialogs are saved as pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "expected_dialogs.h"
#include "inspector/screenshot.h"
#include "inspector/window_probe.h"
#include "program_under_test.h"

namespace {

constexpr int STATUS_BUTTON = 1016;
constexpr COLORREF LAMP_GREEN = RGB(0x00, 0xFF, 0x00);
// The disc's share of the lamp picture: 40 of its 48 pixels.
constexpr int DISC_SIDE = 40, PICTURE_SIDE = 48;

int AskedDpi() {
  const char* dpi = std::getenv("WINE_TEST_DPI");
  return dpi && *dpi ? std::atoi(dpi) : USER_DEFAULT_SCREEN_DPI;
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

std::string Shown(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " to " + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

class HighDpi : public testing::TestWithParam<ExpectedDialog> {
 protected:
  void SetUp() override {
    // Pixels as they are on the screen, as the programs (DPI-aware) see them.
    SetProcessDPIAware();
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    ASSERT_EQ(dpi, AskedDpi()) << "the display's scale was not set";
    ASSERT_TRUE(program.Start(GetParam().exe, {L"--virtual"}));
    dialog = program.WaitForDialog(GetParam().title);
    ASSERT_NE(dialog, nullptr);
  }
  std::wstring PictureName() const {
    return Wide(std::string(GetParam().program)) + L"-dpi" + std::to_wstring(AskedDpi()) + L".bmp";
  }

  ProgramUnderTest program;
  HWND dialog = nullptr;
};

TEST_P(HighDpi, DialogIsOnTheWorkAreaWithEveryControlInside) {
  RECT work{}, frame{}, client{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  ASSERT_TRUE(GetWindowRect(dialog, &frame));
  ASSERT_TRUE(GetClientRect(dialog, &client));
  EXPECT_TRUE(Inside(frame, work)) << "dialog " << Shown(frame) << ", work area " << Shown(work);
  // The dialog grew with the scale: its font's base units did.
  int baseX = 0, baseY = 0;
  ASSERT_TRUE(probe::DialogBaseUnits(dialog, GetParam().cx, GetParam().cy, baseX, baseY));
  EXPECT_GE(baseY, MulDiv(13, AskedDpi(), USER_DEFAULT_SCREEN_DPI)) << "base units " << baseX << "x" << baseY;
  for (const probe::Control& c : probe::ListControls(dialog)) {
    if (!c.visible) continue;
    EXPECT_TRUE(Inside(c.rect, client)) << "control " << c.id << " at " << Shown(c.rect) << ", client "
                                        << Shown(client);
  }
  EXPECT_TRUE(probe::SaveScreenshot(dialog, ArtifactPath(PictureName())));
}

INSTANTIATE_TEST_SUITE_P(Programs, HighDpi, testing::Values(LoaderDialogTemplate(), ClockDialogTemplate()),
                         [](const testing::TestParamInfo<ExpectedDialog>& p) { return p.param.program; });

class LoaderHighDpi : public HighDpi {};

// The lamp is a picture of 48 pixels for 96 DPI; its button grows with the
// font. The disc must grow at the display's scale, and "状态：" beside it
// stay level with the disc.
TEST_P(LoaderHighDpi, LampGrowsWithItsButtonAndItsLabelStaysBesideIt) {
  RECT button{};
  ASSERT_TRUE(GetWindowRect(GetDlgItem(dialog, STATUS_BUTTON), &button));
  probe::ScreenPixels lamp;
  // The lamp is painted once the dialog is up; wait until the disc shows.
  ASSERT_TRUE(probe::WaitUntil(
      [&] {
        return probe::CaptureScreen(button, lamp) &&
               std::find(lamp.pixels.begin(), lamp.pixels.end(), LAMP_GREEN) != lamp.pixels.end();
      },
      BOX_WAIT_MS));
  int top = lamp.height, bottom = -1, left = lamp.width, right = -1;
  for (int y = 0; y < lamp.height; ++y)
    for (int x = 0; x < lamp.width; ++x)
      if (lamp.At(x, y) == LAMP_GREEN) {
        top = std::min(top, y), bottom = std::max(bottom, y);
        left = std::min(left, x), right = std::max(right, x);
      }
  const int discWidth = right - left + 1, discHeight = bottom - top + 1;
  // At the display's scale, as the font is, but never larger than the button.
  const int wanted = std::min(MulDiv(DISC_SIDE, AskedDpi(), USER_DEFAULT_SCREEN_DPI),
                              MulDiv(std::min(lamp.width, lamp.height), DISC_SIDE, PICTURE_SIDE));
  std::printf("dpi %d: button %dx%d, disc %dx%d\n", AskedDpi(), lamp.width, lamp.height, discWidth, discHeight);
  EXPECT_GE(discHeight, wanted - 2) << "the disc stays small in a grown button";
  EXPECT_LE(discHeight, wanted + 2);
  EXPECT_LE(std::abs(discWidth - discHeight), 1) << "not round";

  RECT label{};
  for (const probe::Control& c : probe::ListControls(dialog))
    if (c.text == L"状态：") label = c.rect;
  ASSERT_GT(label.bottom, label.top) << "no 状态： label";
  MapWindowPoints(dialog, nullptr, reinterpret_cast<POINT*>(&label), 2);
  const LONG labelMiddle = (label.top + label.bottom) / 2;
  EXPECT_GE(labelMiddle, button.top + top) << "状态： stands above the disc";
  EXPECT_LE(labelMiddle, button.top + bottom) << "状态： slips below the disc";
}

INSTANTIATE_TEST_SUITE_P(Loader, LoaderHighDpi, testing::Values(LoaderDialogTemplate()),
                         [](const testing::TestParamInfo<ExpectedDialog>& p) { return p.param.program; });

}  // namespace
