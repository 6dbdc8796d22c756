#pragma once
// The one interface between the link and the operating system's HID stack,
// in the link's own terms: interfaces listed by path, a device's
// identifiers and report lengths, one report each way bounded by a time-out,
// a wait object a bounded transfer runs on, the local time. Three
// implementations stand behind it, each mapping these onto its system:
// Win32, Linux hidraw, and the virtual scanner. The link's code (discovery,
// transfers, text commands) is written once above it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace hid {

using Handle = std::intptr_t;
inline constexpr Handle INVALID_HANDLE = -1;

// What a bounded transfer waits on; a job opens one with its device.
using Wait = std::intptr_t;
inline constexpr Wait NO_WAIT = 0;

using InterfaceSet = std::intptr_t;
inline constexpr InterfaceSet NO_INTERFACE_SET = 0;

// The device's identifiers.
struct Attributes {
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::uint16_t versionNumber = 0;
};

// What the device's report descriptor declares: its top-level collection's
// usage and its report lengths, which count the report ID byte.
struct Caps {
  std::uint16_t usagePage = 0;
  std::uint16_t usage = 0;
  std::uint16_t inputReportByteLength = 0;
  std::uint16_t outputReportByteLength = 0;
};

// The local time, to the millisecond; dayOfWeek 0 is Sunday.
struct LocalTime {
  std::uint16_t year = 0, month = 0, dayOfWeek = 0, day = 0;
  std::uint16_t hour = 0, minute = 0, second = 0, milliseconds = 0;
};

enum class OpenMode {
  Query,   // no access rights: attributes and capabilities only
  Plain,   // read and write; each transfer bounded on its own
  Waited,  // read and write; each transfer bounded through the job's wait
};

// Outcome of one bounded transfer.
enum class Transfer {
  Completed,  // done within the time-out (or at once)
  Failed,     // failed at once, nothing pending (device gone, bad handle, wrong length)
  TimedOut,   // still pending at the time-out; it has been cancelled
};

class Platform {
 public:
  virtual ~Platform() = default;

  // The set of HID device interfaces that are present, and its members'
  // paths in the system's order. InterfacePath returns false past the last.
  virtual InterfaceSet OpenInterfaceSet() = 0;
  virtual bool InterfacePath(InterfaceSet set, unsigned index, std::string& path) = 0;
  virtual void CloseInterfaceSet(InterfaceSet set) = 0;

  // The physical port of the device behind an interface path: where it is
  // plugged in, which stays the same while a scanner leaves the bus and comes
  // back in another mode, and is the same for all its interfaces. Empty when
  // the system does not say.
  virtual std::string InterfacePort(const std::string& path) = 0;

  // Returns INVALID_HANDLE when the path cannot be opened; LastErrorText then
  // says why.
  virtual Handle Open(const std::string& path, OpenMode mode) = 0;
  virtual void Close(Handle handle) = 0;
  virtual bool GetAttributes(Handle handle, Attributes& attributes) = 0;
  virtual bool GetCaps(Handle handle, Caps& caps) = 0;

  // The job's wait, ready for its first transfer.
  virtual Wait OpenWait() = 0;
  virtual void CloseWait(Wait wait) = 0;

  // One report each way. On a Waited handle `wait` is the job's; on a Plain
  // one it is NO_WAIT. After TimedOut the transfer is cancelled.
  virtual Transfer Write(Handle handle, Wait wait, const std::uint8_t* data, std::size_t length,
                         std::uint32_t timeoutMs) = 0;
  virtual Transfer Read(Handle handle, Wait wait, std::uint8_t* data, std::size_t length, std::uint32_t timeoutMs) = 0;

  virtual void Sleep(std::uint32_t ms) = 0;
  virtual LocalTime Now() = 0;

  // The system's text (UTF-8) for the last error of this thread's calls.
  virtual std::string LastErrorText() = 0;
  // Whether the last failed Open was refused for lack of rights (a device
  // node the user may not open), which the user can mend. No default: a
  // platform that wraps another must pass it on.
  virtual bool LastOpenWasRefused() = 0;
};

// The build's own HID stack (Win32 or hidraw), or nullptr when none is built.
// `sysfsRoot` only matters for hidraw ("" = /sys).
std::unique_ptr<Platform> MakeNativePlatform(const std::string& sysfsRoot = "");

}  // namespace hid
