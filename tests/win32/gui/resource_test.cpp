// The compiled resources of Quenlar.exe and Tessaloom.exe, read back from
// the program files: what the system will build the dialogs from.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "expected_dialogs.h"
#include "inspector/launched_program.h"
#include "inspector/program_resources.h"

namespace {

constexpr int DIALOG_ID = 102;
constexpr int ICON_ID = 128;
constexpr int MANIFEST_ID = 1;

// One of the status lamp's three pictures in Quenlar.exe.
struct LampCase {
  int bitmapId;
  COLORREF disc;
};

struct ProgramCase {
  ExpectedDialog dialog;
  std::array<WORD, 4> version;
  bool commonControls6;
};

void PrintTo(const ProgramCase& c, std::ostream* out) { *out << c.dialog.program; }
void PrintTo(const LampCase& c, std::ostream* out) { *out << "bitmap " << c.bitmapId; }

std::string CaseName(const testing::TestParamInfo<ProgramCase>& p) { return p.param.dialog.program; }

class CompiledResources : public testing::TestWithParam<ProgramCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(module.IsOpen()) << GetParam().dialog.exe; }
  std::vector<BYTE> Resource(LPCWSTR type, int id) const { return module.Resource(type, id, DIALOG_LANGUAGE); }

  std::wstring exe = probe::HostPath(GetParam().dialog.exe);
  probe::ResourceModule module{exe};
};

TEST_P(CompiledResources, DialogExistsOnlyInChinesePrc) {
  EXPECT_EQ(module.Languages(RT_DIALOG, DIALOG_ID), std::vector<WORD>{DIALOG_LANGUAGE});
}

TEST_P(CompiledResources, DialogHeaderIsTheTemplates) {
  probe::DialogTemplate d;
  ASSERT_TRUE(probe::ParseDialogTemplate(Resource(RT_DIALOG, DIALOG_ID), d));
  const ExpectedDialog& want = GetParam().dialog;
  EXPECT_EQ(std::make_tuple(d.x, d.y, d.cx, d.cy), std::make_tuple(short{0}, short{0}, want.cx, want.cy));
  EXPECT_EQ(d.style, DIALOG_STYLE);
  EXPECT_EQ(d.exStyle, DIALOG_EX_STYLE);
  EXPECT_EQ(d.title, want.caption);
  EXPECT_EQ(d.pointSize, DIALOG_POINT_SIZE);
  EXPECT_EQ(d.typeface, DIALOG_TYPEFACE);
  EXPECT_EQ(d.weight, 0);
  EXPECT_EQ(d.italic, 0);
  EXPECT_EQ(d.menu.ordinal, 0);
  EXPECT_TRUE(d.menu.name.empty());
  EXPECT_TRUE(d.windowClass.name.empty() && d.windowClass.ordinal == 0) << "the system's dialog class";
}

TEST_P(CompiledResources, EveryControlAsTheTemplateHasIt) {
  probe::DialogTemplate d;
  ASSERT_TRUE(probe::ParseDialogTemplate(Resource(RT_DIALOG, DIALOG_ID), d));
  const std::vector<ExpectedControl>& want = GetParam().dialog.controls;
  ASSERT_EQ(d.items.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i) + ", control " + std::to_string(want[i].id));
    const probe::TemplateItem& got = d.items[i];
    EXPECT_EQ(static_cast<int>(got.id), want[i].id);
    EXPECT_EQ(got.windowClass.ordinal, want[i].classOrdinal);
    EXPECT_EQ(got.text.ordinal, 0);
    EXPECT_EQ(got.text.name, want[i].text);
    EXPECT_EQ(std::make_tuple(got.x, got.y, got.cx, got.cy),
              std::make_tuple(want[i].x, want[i].y, want[i].cx, want[i].cy));
    EXPECT_EQ(got.style, want[i].style) << std::hex << got.style;
    EXPECT_EQ((got.style & WS_VISIBLE) != 0, want[i].visible);
    EXPECT_EQ(got.exStyle, 0u);
    EXPECT_EQ(got.extraCount, 0);
  }
}

TEST_P(CompiledResources, IconHoldsThirteenImages) {
  std::vector<probe::IconImage> images;
  ASSERT_TRUE(probe::ParseIconGroup(Resource(RT_GROUP_ICON, ICON_ID), images));
  std::vector<std::tuple<int, int, int>> got;  // bits, width, height
  for (const auto& image : images) {
    got.emplace_back(image.bitCount, image.width, image.height);
    EXPECT_EQ(image.planes, 1);
    EXPECT_EQ(image.colourCount, image.bitCount == 4 ? 16 : 0);
  }
  std::vector<std::tuple<int, int, int>> want;
  for (int bits : {4, 8})
    for (int side : {16, 24, 32, 48}) want.emplace_back(bits, side, side);
  for (int side : {16, 24, 32, 48, 256}) want.emplace_back(32, side, side);
  std::sort(got.begin(), got.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);
}

TEST_P(CompiledResources, VersionOfFileAndProduct) {
  WORD file[4], product[4];
  ASSERT_TRUE(probe::ReadFileVersion(exe, file, product));
  const auto& want = GetParam().version;
  EXPECT_EQ(std::vector<WORD>(file, file + 4), std::vector<WORD>(want.begin(), want.end()));
  EXPECT_EQ(std::vector<WORD>(product, product + 4), std::vector<WORD>(want.begin(), want.end()));
}

TEST_P(CompiledResources, CopyrightNamesTheLicence) {
  const std::wstring copyright = probe::ReadVersionString(exe, L"080404B0", L"LegalCopyright");
  EXPECT_NE(copyright.find(L"MIT License"), std::wstring::npos)
      << "LegalCopyright: " << copyright.size() << " characters";
}

TEST_P(CompiledResources, ManifestAsksAsInvokerDpiAwareAndItsControls) {
  const std::vector<BYTE> bytes = Resource(MAKEINTRESOURCEW(24), MANIFEST_ID);
  const std::string manifest(bytes.begin(), bytes.end());
  ASSERT_FALSE(manifest.empty());
  EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
  EXPECT_NE(manifest.find(">true</dpiAware>"), std::string::npos);
  const bool asksControls6 = manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"") !=
                             std::string::npos;
  EXPECT_EQ(asksControls6, GetParam().commonControls6);
  EXPECT_EQ(manifest.find("Common-Controls") != std::string::npos, GetParam().commonControls6);
}

INSTANTIATE_TEST_SUITE_P(Programs, CompiledResources,
                         testing::Values(ProgramCase{LoaderDialogTemplate(), {1, 0, 5, 0}, false},
                                         ProgramCase{ClockDialogTemplate(), {1, 0, 0, 1}, true}),
                         CaseName);

class LampBitmap : public testing::TestWithParam<LampCase> {};

TEST_P(LampBitmap, IsADiscOfItsColourOnLightGrey) {
  probe::ResourceModule module(probe::HostPath(std::string(QUENLAR_EXE)));
  probe::PalettedBitmap lamp;
  ASSERT_TRUE(probe::ParsePalettedBitmap(module.Resource(RT_BITMAP, GetParam().bitmapId, DIALOG_LANGUAGE), lamp));
  EXPECT_EQ(lamp.width, 48);
  EXPECT_EQ(lamp.height, 48);
  EXPECT_EQ(lamp.bitCount, 4);  // 16 colours
  constexpr COLORREF LIGHT_GREY = RGB(0xC0, 0xC0, 0xC0);
  const COLORREF disc = GetParam().disc;
  EXPECT_EQ(lamp.At(24, 24), disc);
  for (auto [x, y] : {std::pair{0, 0}, {47, 0}, {0, 47}, {47, 47}}) EXPECT_EQ(lamp.At(x, y), LIGHT_GREY);
  // A filled disc: every row through it is one run of its colour, and it is round.
  int discPixels = 0;
  for (int y = 0; y < 48; ++y) {
    int runs = 0;
    for (int x = 0; x < 48; ++x) {
      const COLORREF c = lamp.At(x, y);
      ASSERT_TRUE(c == disc || c == LIGHT_GREY) << "pixel " << x << "," << y;
      if (c == disc) ++discPixels;
      if (c == disc && (x == 0 || lamp.At(x - 1, y) != disc)) ++runs;
    }
    EXPECT_LE(runs, 1) << "row " << y;
  }
  EXPECT_EQ(lamp.At(24, 4), disc);
  EXPECT_EQ(lamp.At(4, 24), disc);
  EXPECT_EQ(lamp.At(6, 6), LIGHT_GREY);
  EXPECT_GT(discPixels, 48 * 48 / 3);
}

INSTANTIATE_TEST_SUITE_P(Lamps, LampBitmap,
                         testing::Values(LampCase{132, RGB(0xFF, 0x00, 0x00)}, LampCase{133, RGB(0x00, 0xFF, 0x00)},
                                         LampCase{136, RGB(0xFF, 0xFF, 0x00)}),
                         [](const testing::TestParamInfo<LampCase>& p) {
                           return "Bitmap" + std::to_string(p.param.bitmapId);
                         });

}  // namespace
