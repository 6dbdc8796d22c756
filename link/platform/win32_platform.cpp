// hid::Platform on the Win32 API. SetupAPI lists the HID interfaces, hid.dll
// reads attributes and capabilities, and every transfer is bounded by its
// time-out: on an overlapped handle by a wait on the job's event, on a plain
// handle by a helper thread whose blocking call is cancelled at the time-out.
// Wide-character calls throughout; paths cross the interface as UTF-8.
// After TimedOut the thread's last error is ERROR_TIMEOUT, so that
// LastErrorText names the time-out rather than the cancellation.
// windows.h first: the other system headers build on its types.
#include <windows.h>

#include <cfgmgr32.h>
#include <setupapi.h>
// hid.dll's headers declare no C linkage of their own.
extern "C" {
#include <hidsdi.h>

#include <hidpi.h>
}

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "format/shown_text.h"
#include "format/text_encoding.h"
#include "link/platform.h"

namespace hid {
namespace {

static_assert(sizeof(Handle) == sizeof(HANDLE) && sizeof(Wait) == sizeof(HANDLE) &&
              sizeof(InterfaceSet) == sizeof(HDEVINFO));

HANDLE AsHandle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }
std::intptr_t FromHandle(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

enum class Direction { Write, Read };

BOOL StartTransfer(HANDLE device, Direction direction, std::uint8_t* data, DWORD length, DWORD* transferred,
                   OVERLAPPED* overlapped) {
  return direction == Direction::Write ? WriteFile(device, data, length, transferred, overlapped)
                                       : ReadFile(device, data, length, transferred, overlapped);
}

// The transfer must be over before `overlapped` goes out of scope, whatever
// the event does: a cancelled transfer still completes, with an error.
void CancelAndAwait(HANDLE device, OVERLAPPED& overlapped) {
  CancelIo(device);
  DWORD transferred = 0;
  GetOverlappedResult(device, &overlapped, &transferred, TRUE);
  while (!HasOverlappedIoCompleted(&overlapped)) ::Sleep(1);
}

Transfer OverlappedTransfer(HANDLE device, HANDLE event, Direction direction, std::uint8_t* data, DWORD length,
                            DWORD timeoutMs) {
  OVERLAPPED overlapped{};  // file offset 0
  overlapped.hEvent = event;
  if (StartTransfer(device, direction, data, length, nullptr, &overlapped)) return Transfer::Completed;
  if (GetLastError() != ERROR_IO_PENDING) return Transfer::Failed;

  DWORD transferred = 0;
  switch (WaitForSingleObject(event, timeoutMs)) {
    case WAIT_OBJECT_0:
      // The event is signalled: the result is there, so this does not block.
      // A transfer can end in an error after going pending (the scanner was
      // unplugged mid-read): that is a failure, with its error code kept.
      return GetOverlappedResult(device, &overlapped, &transferred, TRUE) ? Transfer::Completed : Transfer::Failed;
    case WAIT_TIMEOUT:
      CancelAndAwait(device, overlapped);
      SetLastError(ERROR_TIMEOUT);
      return Transfer::TimedOut;
    default:  // the wait itself failed (no usable event)
      CancelAndAwait(device, overlapped);
      return Transfer::Failed;
  }
}

// One blocking transfer on a helper thread. The thread and the caller share
// this record; the buffer is the record's own, so a transfer that outlives
// its time-out never writes into the caller's memory.
struct SyncTransfer {
  HANDLE device;
  Direction direction;
  std::vector<std::uint8_t> buffer;
  BOOL succeeded = FALSE;
  DWORD error = ERROR_SUCCESS;
};

DWORD WINAPI RunSyncTransfer(void* parameter) {
  std::unique_ptr<std::shared_ptr<SyncTransfer>> owner(static_cast<std::shared_ptr<SyncTransfer>*>(parameter));
  SyncTransfer& job = **owner;
  DWORD transferred = 0;
  job.succeeded = StartTransfer(job.device, job.direction, job.buffer.data(), static_cast<DWORD>(job.buffer.size()),
                                &transferred, nullptr);
  job.error = job.succeeded ? ERROR_SUCCESS : GetLastError();
  return 0;
}

// How long the caller waits for a cancelled blocking call to give up before
// it leaves the helper thread behind.
constexpr int CANCEL_ATTEMPTS = 100;
constexpr DWORD CANCEL_ATTEMPT_MS = 10;

Transfer BoundedSyncTransfer(HANDLE device, Direction direction, std::uint8_t* data, DWORD length, DWORD timeoutMs) {
  auto job = std::make_shared<SyncTransfer>();
  job->device = device;
  job->direction = direction;
  job->buffer.assign(data, data + length);

  auto* threadShare = new std::shared_ptr<SyncTransfer>(job);
  HANDLE thread = CreateThread(nullptr, 0, RunSyncTransfer, threadShare, 0, nullptr);
  if (thread == nullptr) {
    const DWORD error = GetLastError();
    delete threadShare;
    SetLastError(error);
    return Transfer::Failed;
  }

  if (WaitForSingleObject(thread, timeoutMs) == WAIT_OBJECT_0) {
    CloseHandle(thread);
    if (direction == Direction::Read && length > 0) std::memcpy(data, job->buffer.data(), length);
    SetLastError(job->error);
    return job->succeeded ? Transfer::Completed : Transfer::Failed;
  }

  // Time-out. The helper may not have entered its call yet when the first
  // cancellation comes, so cancel until the thread has ended.
  for (int attempt = 0; attempt < CANCEL_ATTEMPTS; ++attempt) {
    CancelSynchronousIo(thread);
    if (WaitForSingleObject(thread, CANCEL_ATTEMPT_MS) == WAIT_OBJECT_0) break;
  }
  CloseHandle(thread);
  SetLastError(ERROR_TIMEOUT);
  return Transfer::TimedOut;
}

// A text property of a device node (the first string of a list), or empty.
std::wstring NodeText(DEVINST node, ULONG property) {
  ULONG type = 0, bytes = 0;
  if (CM_Get_DevNode_Registry_PropertyW(node, property, &type, nullptr, &bytes, 0) != CR_BUFFER_SMALL || bytes == 0)
    return {};
  std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 2, L'\0');
  if (CM_Get_DevNode_Registry_PropertyW(node, property, &type, text.data(), &bytes, 0) != CR_SUCCESS) return {};
  return std::wstring(text.data());  // up to the first terminator: the first of a list
}

// The USB device that a HID interface hangs on: the first ancestor whose
// instance ID is a USB one and not one interface of a composite device.
bool FindUsbDevice(DEVINST node, DEVINST& usb) {
  constexpr int MAX_DEPTH = 8;
  for (int depth = 0; depth < MAX_DEPTH; ++depth) {
    wchar_t id[MAX_DEVICE_ID_LEN] = {};
    if (CM_Get_Device_IDW(node, id, MAX_DEVICE_ID_LEN, 0) == CR_SUCCESS) {
      const std::wstring text(id);
      if (text.rfind(L"USB\\", 0) == 0 && text.find(L"&MI_") == std::wstring::npos) {
        usb = node;
        return true;
      }
    }
    DEVINST parent = 0;
    if (CM_Get_Parent(&parent, node, 0) != CR_SUCCESS) return false;
    node = parent;
  }
  return false;
}

// The device node behind an interface path.
bool InterfaceNode(const std::wstring& path, DEVINST& node) {
  HDEVINFO info = SetupDiCreateDeviceInfoList(nullptr, nullptr);
  if (info == INVALID_HANDLE_VALUE) return false;
  SP_DEVICE_INTERFACE_DATA member{};
  member.cbSize = sizeof member;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  // Opening the interface adds its device to the set as member 0.
  const bool found = SetupDiOpenDeviceInterfaceW(info, path.c_str(), 0, &member) &&
                     SetupDiEnumDeviceInfo(info, 0, &device);
  if (found) node = device.DevInst;
  SetupDiDestroyDeviceInfoList(info);
  return found;
}

class Win32Platform final : public Platform {
 public:
  InterfaceSet OpenInterfaceSet() override {
    GUID hidClass;
    HidD_GetHidGuid(&hidClass);
    HDEVINFO set = SetupDiGetClassDevsW(&hidClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    return set == INVALID_HANDLE_VALUE ? NO_INTERFACE_SET : FromHandle(set);
  }

  // A member whose detail record cannot be read gets an empty path, which no
  // Open accepts, so the search skips it and goes on.
  bool InterfacePath(InterfaceSet set, unsigned index, std::string& path) override {
    path.clear();
    if (set == NO_INTERFACE_SET) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    HDEVINFO info = AsHandle(set);
    GUID hidClass;
    HidD_GetHidGuid(&hidClass);
    SP_DEVICE_INTERFACE_DATA member{};
    member.cbSize = sizeof member;
    if (!SetupDiEnumDeviceInterfaces(info, nullptr, &hidClass, index, &member)) return false;

    DWORD required = 0;
    SetupDiGetDeviceInterfaceDetailW(info, &member, nullptr, 0, &required, nullptr);
    if (required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) return true;
    std::vector<DWORD> storage((required + sizeof(DWORD) - 1) / sizeof(DWORD));
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(storage.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (!SetupDiGetDeviceInterfaceDetailW(info, &member, detail, required, nullptr, nullptr)) return true;

    const std::size_t capacity = (required - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath)) / sizeof(wchar_t);
    path = Utf8FromWide(std::wstring_view(detail->DevicePath, wcsnlen(detail->DevicePath, capacity)));
    return true;
  }

  void CloseInterfaceSet(InterfaceSet set) override {
    if (set != NO_INTERFACE_SET) SetupDiDestroyDeviceInfoList(AsHandle(set));
  }

  // The USB device's location path ("PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(3)"),
  // which names the port whatever product ID the device comes back under;
  // its location text where the system keeps no path.
  std::string InterfacePort(const std::string& path) override {
    std::wstring widePath;
    DEVINST node = 0, usb = 0;
    if (!WideFromUtf8(path, widePath) || !InterfaceNode(widePath, node) || !FindUsbDevice(node, usb)) return {};
    std::wstring port = NodeText(usb, CM_DRP_LOCATION_PATHS);
    if (port.empty()) port = NodeText(usb, CM_DRP_LOCATION_INFORMATION);
    // A driver may set the location text: shown and compared in the one
    // form that holds no control character, as on Linux.
    return ShownText(Utf8FromWide(port));
  }

  Handle Open(const std::string& path, OpenMode mode) override {
    std::wstring widePath;
    if (!WideFromUtf8(path, widePath)) {
      SetLastError(ERROR_INVALID_NAME);
      return INVALID_HANDLE;
    }
    DWORD access = 0;
    DWORD flags = 0;
    switch (mode) {
      case OpenMode::Query: break;
      case OpenMode::Plain:
        access = GENERIC_READ | GENERIC_WRITE;
        flags = FILE_FLAG_WRITE_THROUGH;
        break;
      case OpenMode::Waited:
        access = GENERIC_READ | GENERIC_WRITE;
        flags = FILE_FLAG_WRITE_THROUGH | FILE_FLAG_OVERLAPPED;
        break;
    }
    HANDLE handle = CreateFileW(widePath.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                flags, nullptr);
    return FromHandle(handle);
  }

  void Close(Handle handle) override {
    if (handle != INVALID_HANDLE && handle != 0) CloseHandle(AsHandle(handle));
  }

  bool GetAttributes(Handle handle, Attributes& attributes) override {
    HIDD_ATTRIBUTES raw{};
    raw.Size = sizeof raw;
    if (!HidD_GetAttributes(AsHandle(handle), &raw)) return false;
    attributes.vendorId = raw.VendorID;
    attributes.productId = raw.ProductID;
    attributes.versionNumber = raw.VersionNumber;
    return true;
  }

  bool GetCaps(Handle handle, Caps& caps) override {
    PHIDP_PREPARSED_DATA preparsed = nullptr;
    if (!HidD_GetPreparsedData(AsHandle(handle), &preparsed)) return false;
    HIDP_CAPS raw{};
    const NTSTATUS status = HidP_GetCaps(preparsed, &raw);
    HidD_FreePreparsedData(preparsed);
    if (status != HIDP_STATUS_SUCCESS) return false;
    caps.usagePage = raw.UsagePage;
    caps.usage = raw.Usage;
    caps.inputReportByteLength = raw.InputReportByteLength;
    caps.outputReportByteLength = raw.OutputReportByteLength;
    return true;
  }

  Wait OpenWait() override { return FromHandle(CreateEventW(nullptr, TRUE, TRUE, L"")); }

  void CloseWait(Wait event) override {
    if (event != NO_WAIT) CloseHandle(AsHandle(event));
  }

  Transfer Write(Handle handle, Wait event, const std::uint8_t* data, std::size_t length,
                 std::uint32_t timeoutMs) override {
    // WriteFile takes a non-const buffer but does not change it.
    return Bounded(handle, event, Direction::Write, const_cast<std::uint8_t*>(data), length, timeoutMs);
  }

  Transfer Read(Handle handle, Wait event, std::uint8_t* data, std::size_t length, std::uint32_t timeoutMs) override {
    return Bounded(handle, event, Direction::Read, data, length, timeoutMs);
  }

  void Sleep(std::uint32_t ms) override { ::Sleep(ms); }

  LocalTime Now() override {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return LocalTime{now.wYear, now.wMonth,  now.wDayOfWeek, now.wDay,
                     now.wHour, now.wMinute, now.wSecond,    now.wMilliseconds};
  }

  // Windows grants every user the scanner's vendor collection; an access
  // denied there is the system keeping a keyboard or mouse, nothing to mend.
  bool LastOpenWasRefused() override { return false; }

  std::string LastErrorText() override {
    const DWORD error = GetLastError();
    std::string text = SystemErrorText(error);
    SetLastError(error);  // asking for the text does not change the error
    return text;
  }

 private:
  // An overlapped handle comes with the job's event; a plain one without.
  static Transfer Bounded(Handle handle, Wait event, Direction direction, std::uint8_t* data, std::size_t length,
                          std::uint32_t timeoutMs) {
    if (length > MAXDWORD) {
      SetLastError(ERROR_INVALID_USER_BUFFER);
      return Transfer::Failed;
    }
    const DWORD size = static_cast<DWORD>(length);
    if (event == NO_WAIT) return BoundedSyncTransfer(AsHandle(handle), direction, data, size, timeoutMs);
    return OverlappedTransfer(AsHandle(handle), AsHandle(event), direction, data, size, timeoutMs);
  }
};

}  // namespace

std::unique_ptr<Platform> MakeNativePlatform(const std::string& /*sysfsRoot*/) {
  return std::make_unique<Win32Platform>();
}

}  // namespace hid
