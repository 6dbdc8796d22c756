// The two program-wide choices made at start: the HID platform and the
// window the jobs report to.
#include "link/job_window.h"
#include "link/platform.h"

namespace {

hid::Platform* g_platform = nullptr;
JobWindow* g_mainWindow = nullptr;

}  // namespace

hid::Platform& hid::ThePlatform() { return *g_platform; }
void hid::SetPlatform(Platform* platform) { g_platform = platform; }

JobWindow& MainWindow() { return *g_mainWindow; }
void SetMainWindow(JobWindow* window) { g_mainWindow = window; }
