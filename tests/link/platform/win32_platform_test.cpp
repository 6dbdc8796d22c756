// The Win32 platform against what wine really presents: its two virtual HID
// devices (a mouse and a keyboard under vendor 0x845E), paths that do not
// open, bounded reads that nothing ever answers, writes to a device without
// output reports, the job's event, the local time and the system's texts.
#include <windows.h>
// After windows.h, whose types it uses.
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "link/platform.h"

namespace {

struct ListedInterface {
  std::string path;
  bool opened = false;
  bool attributesRead = false;
  bool capsRead = false;
  hid::Attributes attributes;
  hid::Caps caps;
};

// What the link's search sees: every member of the set, opened for a query.
std::vector<ListedInterface> ListInterfaces(hid::Platform& platform) {
  std::vector<ListedInterface> listed;
  const hid::InterfaceSet set = platform.OpenInterfaceSet();
  if (set == hid::NO_INTERFACE_SET) return listed;
  std::string path;
  for (unsigned index = 0; platform.InterfacePath(set, index, path); ++index) {
    ListedInterface entry;
    entry.path = path;
    const hid::Handle handle = platform.Open(path, hid::OpenMode::Query);
    entry.opened = handle != hid::INVALID_HANDLE;
    if (entry.opened) {
      entry.attributesRead = platform.GetAttributes(handle, entry.attributes);
      entry.capsRead = platform.GetCaps(handle, entry.caps);
      platform.Close(handle);
    }
    listed.push_back(entry);
  }
  platform.CloseInterfaceSet(set);
  return listed;
}

bool IsValidUtf8(const std::string& text) {
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0) > 0;
}

bool HandleIsOpen(std::intptr_t handle) {
  DWORD flags = 0;
  return GetHandleInformation(reinterpret_cast<HANDLE>(handle), &flags) != 0;
}

std::size_t ThreadsOfThisProcess() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  std::size_t count = 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  CloseHandle(snapshot);
  return count;
}

class Win32PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(platform, nullptr); }

  // The path of wine's virtual device with that product, or "".
  std::string WineDevicePath(std::uint16_t productId) {
    for (const ListedInterface& entry : ListInterfaces(*platform))
      if (entry.attributesRead && entry.attributes.vendorId == WINE_VENDOR && entry.attributes.productId == productId)
        return entry.path;
    return {};
  }

  static constexpr std::uint16_t WINE_VENDOR = 0x845E;
  static constexpr std::uint16_t WINE_MOUSE = 0x0001;
  std::unique_ptr<hid::Platform> platform = hid::MakeNativePlatform();
};

// ---- discovery ----

// wine 8's virtual devices, as its HID stack describes them.
struct WineDevice {
  const char* name;
  std::uint16_t productId;
  std::uint16_t usagePage;
  std::uint16_t usage;
  std::uint16_t inputReportByteLength;
  std::uint16_t outputReportByteLength;
};

const WineDevice WINE_DEVICES[] = {
    {"mouse", 0x0001, 0x01, 0x02, 2, 0},
    {"keyboard", 0x0002, 0x01, 0x06, 14, 0},
};

class WineDeviceTest : public Win32PlatformTest, public ::testing::WithParamInterface<WineDevice> {};

TEST_P(WineDeviceTest, IsListedWithItsAttributesAndCaps) {
  const WineDevice& expected = GetParam();
  const std::vector<ListedInterface> listed = ListInterfaces(*platform);
  const ListedInterface* found = nullptr;
  for (const ListedInterface& entry : listed)
    if (entry.attributesRead && entry.attributes.vendorId == WINE_VENDOR &&
        entry.attributes.productId == expected.productId)
      found = &entry;
  ASSERT_NE(found, nullptr) << "wine's " << expected.name << " is not listed";
  ASSERT_TRUE(found->capsRead);
  EXPECT_EQ(found->caps.usagePage, expected.usagePage);
  EXPECT_EQ(found->caps.usage, expected.usage);
  EXPECT_EQ(found->caps.inputReportByteLength, expected.inputReportByteLength);
  EXPECT_EQ(found->caps.outputReportByteLength, expected.outputReportByteLength);
}

void PrintTo(const WineDevice& device, std::ostream* out) { *out << device.name; }

std::string WineDeviceName(const ::testing::TestParamInfo<WineDevice>& device) { return device.param.name; }

INSTANTIATE_TEST_SUITE_P(Wine, WineDeviceTest, ::testing::ValuesIn(WINE_DEVICES), WineDeviceName);

TEST_F(Win32PlatformTest, EveryListedInterfaceHasADistinctHidPathThatOpensForAQuery) {
  const std::vector<ListedInterface> listed = ListInterfaces(*platform);
  ASSERT_GE(listed.size(), std::size(WINE_DEVICES));
  std::set<std::string> paths;
  for (const ListedInterface& entry : listed) {
    EXPECT_EQ(entry.path.rfind("\\\\?\\hid#", 0), 0u) << entry.path;
    EXPECT_TRUE(paths.insert(entry.path).second) << "listed twice: " << entry.path;
    EXPECT_TRUE(entry.opened && entry.attributesRead && entry.capsRead) << entry.path;
  }
}

TEST_F(Win32PlatformTest, InterfacePathIsFalsePastTheLastMemberAndForNoSet) {
  const hid::InterfaceSet set = platform->OpenInterfaceSet();
  ASSERT_NE(set, hid::NO_INTERFACE_SET);
  const std::size_t count = ListInterfaces(*platform).size();
  std::string path = "left over";
  EXPECT_FALSE(platform->InterfacePath(set, static_cast<unsigned>(count), path));
  EXPECT_TRUE(path.empty());
  platform->CloseInterfaceSet(set);
  EXPECT_FALSE(platform->InterfacePath(hid::NO_INTERFACE_SET, 0, path));
}

// ---- paths that do not open ----

struct UnopenablePath {
  const char* name;
  std::string path;
};

const UnopenablePath UNOPENABLE_PATHS[] = {
    {"AbsentScanner", "\\\\?\\hid#vid_0581&pid_0110#0&0000&0&0#{4d1e55b2-f16f-11cf-88cb-001111000030}"},
    {"AbsentFile", "C:\\no such folder\\no such file"},
    {"Empty", ""},
    {"NotUtf8", "C:\\\xC3\x28"},
};

void PrintTo(const UnopenablePath& where, std::ostream* out) { *out << where.name; }

class UnopenablePathTest : public Win32PlatformTest,
                           public ::testing::WithParamInterface<std::tuple<UnopenablePath, hid::OpenMode>> {};

TEST_P(UnopenablePathTest, GivesTheInvalidHandleAndTheSystemsReason) {
  const auto& [where, mode] = GetParam();
  EXPECT_EQ(platform->Open(where.path, mode), hid::INVALID_HANDLE);
  const std::string reason = platform->LastErrorText();
  EXPECT_FALSE(reason.empty());
  EXPECT_TRUE(IsValidUtf8(reason)) << reason;
}

std::string ModeName(hid::OpenMode mode) {
  switch (mode) {
    case hid::OpenMode::Query: return "Query";
    case hid::OpenMode::Plain: return "Sync";
    case hid::OpenMode::Waited: return "Overlapped";
  }
  return "Unknown";
}

std::string UnopenableCaseName(const ::testing::TestParamInfo<std::tuple<UnopenablePath, hid::OpenMode>>& test) {
  return std::string(std::get<0>(test.param).name) + ModeName(std::get<1>(test.param));
}

INSTANTIATE_TEST_SUITE_P(AllModes, UnopenablePathTest,
                         ::testing::Combine(::testing::ValuesIn(UNOPENABLE_PATHS),
                                            ::testing::Values(hid::OpenMode::Query, hid::OpenMode::Plain,
                                                              hid::OpenMode::Waited)),
                         UnopenableCaseName);

// ---- the system's error texts ----

struct ErrorCode {
  const char* name;
  DWORD code;
};

const ErrorCode ERROR_CODES[] = {
    {"FileNotFound", ERROR_FILE_NOT_FOUND},
    {"AccessDenied", ERROR_ACCESS_DENIED},
    {"SharingViolation", ERROR_SHARING_VIOLATION},
    {"Timeout", ERROR_TIMEOUT},
    {"DeviceNotConnected", ERROR_DEVICE_NOT_CONNECTED},
    {"InvalidParameter", ERROR_INVALID_PARAMETER},
};

void PrintTo(const ErrorCode& error, std::ostream* out) { *out << error.name << " (" << error.code << ")"; }

std::string ErrorCodeName(const ::testing::TestParamInfo<ErrorCode>& error) { return error.param.name; }

class ErrorTextTest : public Win32PlatformTest, public ::testing::WithParamInterface<ErrorCode> {};

TEST_P(ErrorTextTest, IsOneLineOfUtf8AndLeavesTheErrorAsItWas) {
  SetLastError(GetParam().code);
  const std::string text = platform->LastErrorText();
  EXPECT_EQ(GetLastError(), GetParam().code);
  ASSERT_FALSE(text.empty());
  EXPECT_TRUE(IsValidUtf8(text)) << text;
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Codes, ErrorTextTest, ::testing::ValuesIn(ERROR_CODES), ErrorCodeName);

TEST_F(Win32PlatformTest, ErrorTextIsTheSystemsOwnForThatCode) {
  // Different codes, different texts: the text follows the code that is set.
  SetLastError(ERROR_FILE_NOT_FOUND);
  const std::string notFound = platform->LastErrorText();
  SetLastError(ERROR_ACCESS_DENIED);
  const std::string denied = platform->LastErrorText();
  EXPECT_NE(notFound, denied);

  // The user's language: the same text as the system gives in wide characters.
  wchar_t expected[256] = {};
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                      ERROR_FILE_NOT_FOUND, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), expected, 256,
                                      nullptr);
  ASSERT_GT(length, 0u);
  std::wstring wide(expected, length);
  while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n')) wide.pop_back();
  std::wstring back(notFound.size(), L'\0');
  back.resize(static_cast<std::size_t>(MultiByteToWideChar(
      CP_UTF8, 0, notFound.data(), static_cast<int>(notFound.size()), back.data(), static_cast<int>(back.size()))));
  EXPECT_EQ(back, wide);
}

// ---- bounded transfers on a device that never answers ----

// wine's mouse opens for reading and writing, sends no reports unless the
// desktop moves it, and has no output report at all.
class SilentDeviceTest : public Win32PlatformTest, public ::testing::WithParamInterface<hid::OpenMode> {
 protected:
  void SetUp() override {
    Win32PlatformTest::SetUp();
    const std::string path = WineDevicePath(WINE_MOUSE);
    ASSERT_FALSE(path.empty()) << "wine's mouse is not listed";
    handle = platform->Open(path, GetParam());
    ASSERT_NE(handle, hid::INVALID_HANDLE) << platform->LastErrorText();
    if (GetParam() == hid::OpenMode::Waited) event = platform->OpenWait();
  }
  void TearDown() override {
    if (handle != hid::INVALID_HANDLE) platform->Close(handle);
    platform->CloseWait(event);
  }

  static constexpr std::uint32_t READ_TIMEOUT_MS = 200;
  hid::Handle handle = hid::INVALID_HANDLE;
  hid::Wait event = hid::NO_WAIT;
};

TEST_P(SilentDeviceTest, ReadTimesOutIsCancelledAndLeavesTheHandleUsable) {
  std::uint8_t report[64];
  std::fill(std::begin(report), std::end(report), std::uint8_t{0xA5});
  const std::size_t threads = ThreadsOfThisProcess();
  ASSERT_GT(threads, 0u);
  EXPECT_EQ(platform->Read(handle, event, report, sizeof report, READ_TIMEOUT_MS), hid::Transfer::TimedOut);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  for (std::uint8_t byte : report) ASSERT_EQ(byte, 0xA5) << "a timed-out read delivered data";
  EXPECT_EQ(ThreadsOfThisProcess(), threads) << "the cancelled read left a thread blocked";

  // The first read was cancelled and is over: the handle takes another one.
  EXPECT_EQ(platform->Read(handle, event, report, sizeof report, READ_TIMEOUT_MS), hid::Transfer::TimedOut);

  const hid::Handle closing = handle;
  platform->Close(handle);
  handle = hid::INVALID_HANDLE;
  EXPECT_FALSE(HandleIsOpen(closing));
}

TEST_P(SilentDeviceTest, WriteWithoutAnOutputReportFailsAtOnce) {
  std::uint8_t report[64] = {0xBA};
  EXPECT_EQ(platform->Write(handle, event, report, sizeof report, 4000), hid::Transfer::Failed);
}

TEST_P(SilentDeviceTest, ReadShorterThanTheInputReportFailsAtOnce) {
  std::uint8_t report[1] = {};
  EXPECT_EQ(platform->Read(handle, event, report, sizeof report, 4000), hid::Transfer::Failed);
}

std::string SilentModeName(const ::testing::TestParamInfo<hid::OpenMode>& mode) { return ModeName(mode.param); }

INSTANTIATE_TEST_SUITE_P(Modes, SilentDeviceTest, ::testing::Values(hid::OpenMode::Plain, hid::OpenMode::Waited),
                         SilentModeName);

// ---- a transfer that goes pending and then ends in an error ----

// A named pipe stands for a scanner unplugged in the middle of a read: the
// read is pending when the far end goes away, and it ends with an error.
TEST_P(SilentDeviceTest, PendingReadThatEndsInAnErrorFails) {
  const std::wstring name = L"\\\\.\\pipe\\quenlar-unplugged-" + std::to_wstring(GetCurrentProcessId()) +
                            (GetParam() == hid::OpenMode::Plain ? L"-sync" : L"-overlapped");
  HANDLE server = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE, 1, 64,
                                   64, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  std::string path(name.begin(), name.end());
  const hid::Handle pipe = platform->Open(path, GetParam());
  ASSERT_NE(pipe, hid::INVALID_HANDLE) << platform->LastErrorText();

  HANDLE unplug = CreateThread(
      nullptr, 0,
      [](void* end) -> DWORD {
        ::Sleep(300);  // long enough for the read to be waiting
        CloseHandle(static_cast<HANDLE>(end));
        return 0;
      },
      server, 0, nullptr);
  ASSERT_NE(unplug, nullptr);
  std::uint8_t report[64];
  EXPECT_EQ(platform->Read(pipe, event, report, sizeof report, 4000), hid::Transfer::Failed);
  EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  WaitForSingleObject(unplug, INFINITE);
  CloseHandle(unplug);
  platform->Close(pipe);
}

TEST_F(Win32PlatformTest, TransfersOnAClosedHandleFailAtOnce) {
  const hid::Wait event = platform->OpenWait();
  std::uint8_t report[64] = {};
  for (hid::Wait withEvent : {hid::NO_WAIT, event}) {
    EXPECT_EQ(platform->Write(hid::INVALID_HANDLE, withEvent, report, sizeof report, 4000), hid::Transfer::Failed);
    EXPECT_EQ(platform->Read(hid::INVALID_HANDLE, withEvent, report, sizeof report, 4000), hid::Transfer::Failed);
  }
  platform->CloseWait(event);
}

// ---- the job's event ----

TEST_F(Win32PlatformTest, JobEventIsManualResetSignalledAndOwnedByItsJobAlone) {
  const hid::Wait first = platform->OpenWait();
  const hid::Wait second = platform->OpenWait();
  ASSERT_NE(first, hid::NO_WAIT);
  ASSERT_NE(second, hid::NO_WAIT);
  HANDLE firstHandle = reinterpret_cast<HANDLE>(first);
  // Signalled from the start, and a wait does not reset it.
  EXPECT_EQ(WaitForSingleObject(firstHandle, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(firstHandle, 0), WAIT_OBJECT_0);
  // No name: resetting one job's event leaves another's alone.
  ResetEvent(firstHandle);
  EXPECT_EQ(WaitForSingleObject(firstHandle, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(second), 0), WAIT_OBJECT_0);
  platform->CloseWait(first);
  platform->CloseWait(second);
  EXPECT_FALSE(HandleIsOpen(first));
  EXPECT_FALSE(HandleIsOpen(second));
}

// ---- the local time ----

ULONGLONG LocalTimeAsNumber(const SYSTEMTIME& time) {
  FILETIME file;
  EXPECT_TRUE(SystemTimeToFileTime(&time, &file));
  return (static_cast<ULONGLONG>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
}

TEST_F(Win32PlatformTest, NowIsTheLocalTimeFieldForField) {
  SYSTEMTIME before;
  GetLocalTime(&before);
  const hid::LocalTime now = platform->Now();
  SYSTEMTIME after;
  GetLocalTime(&after);

  const SYSTEMTIME asSystem{now.year, now.month,  now.dayOfWeek, now.day,
                            now.hour, now.minute, now.second,    now.milliseconds};
  EXPECT_LE(LocalTimeAsNumber(before), LocalTimeAsNumber(asSystem));
  EXPECT_LE(LocalTimeAsNumber(asSystem), LocalTimeAsNumber(after));
  // The weekday is not part of that number: it must match the date's own.
  EXPECT_TRUE(now.dayOfWeek == before.wDayOfWeek || now.dayOfWeek == after.wDayOfWeek);
}

}  // namespace
