// --device PATH and --port PORT: the jobs see the bus through the filter and
// find only the scanner it lets through, whatever else is attached.
#include <gtest/gtest.h>

#include <ostream>

#include "link/filtered_platform.h"
#include "support/load_fixture.h"

namespace {

struct FilterCase {
  const char* name;
  const char* path;    // --device
  const char* port;    // --port
  const char* loaded;  // the port whose flash the download wrote, or "" for none
};

std::ostream& operator<<(std::ostream& out, const FilterCase& c) { return out << c.name; }

class DeviceFilter : public LoadFixtureOf<::testing::TestWithParam<FilterCase>> {};

TEST_P(DeviceFilter, TheDownloadReachesOnlyTheScannerLetThrough) {
  const FilterCase& c = GetParam();
  Start("loading,count=2");
  FilteredPlatform filter(scanner(), c.path, c.port);
  JobSettings settings;
  settings.listPath = folder_.Write("list.txt", "Code\tName\n6901234567892\tx\n");
  {
    ScannerLink filtered(filter, LOADER_PROFILE, window_);
    RunLoadJob(settings, filtered);
  }
  for (const char* port : {"v1", "v2"})
    EXPECT_EQ(scanner().ModelOn(port)->Flash().Changed(), std::string(port) == c.loaded) << port;
  EXPECT_EQ(window_.Of("log").back(), *c.loaded ? "请双击按钮退出加载模式！！" : "未检测到设备");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DeviceFilter,
    ::testing::Values(
        FilterCase{"SecondScannersVendorCollection", "virtual:v2#vid_0581&pid_0110&col02#vendor", "", "v2"},
        FilterCase{"FirstScannersVendorCollection", "virtual:v1#vid_0581&pid_0110&col02#vendor", "", "v1"},
        FilterCase{"AKeyboardCollection", "virtual:v2#vid_0581&pid_0110&col01#keyboard", "", ""},
        FilterCase{"TheMouse", "virtual:hid#vid_046d&pid_c077#mouse", "", ""},
        FilterCase{"NoSuchPath", "/dev/hidraw9", "", ""}, FilterCase{"SecondPort", "", "v2", "v2"},
        FilterCase{"NoSuchPort", "", "v3", ""}),
    [](const ::testing::TestParamInfo<FilterCase>& param) { return std::string(param.param.name); });

}  // namespace
