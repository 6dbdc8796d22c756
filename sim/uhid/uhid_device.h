#pragma once
// One HID device made through /dev/uhid: created under a product, fed input
// reports, destroyed. The kernel's requests come back through ReadEvent:
// output reports go to the caller, and GET_REPORT / SET_REPORT are refused
// at once, so that no caller waits for the kernel's own time-out.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct uhid_event;

class UhidDevice {
 public:
  using OutputSink = std::function<void(const std::uint8_t* data, std::size_t size)>;

  UhidDevice();
  ~UhidDevice();
  UhidDevice(const UhidDevice&) = delete;
  UhidDevice& operator=(const UhidDevice&) = delete;

  // Opens /dev/uhid and creates the device (bus USB) on `phys`, the path
  // the kernel shows as HID_PHYS. False with a reason.
  bool Create(const std::string& name, const std::string& phys, std::uint16_t vendor, std::uint16_t product,
              const std::vector<std::uint8_t>& descriptor, std::string& error);
  // Takes the device off the bus, as an unplug does. Nothing when not created.
  void Destroy();
  bool Created() const { return fd_ >= 0; }
  // The descriptor to wait on for the kernel's events, or -1.
  int Fd() const { return fd_; }

  // One input report, sent whole: ID first, as the descriptor declares it.
  bool SendInput(const std::uint8_t* data, std::size_t size, std::string& error);
  // Handles one event from the kernel. False with a reason when reading fails.
  bool ReadEvent(const OutputSink& output, std::string& error);

  unsigned RefusedRequests() const { return refused_; }

 private:
  bool Send(std::string& error);

  int fd_ = -1;
  std::unique_ptr<uhid_event> event_;  // about 4 KB: kept off the stack
  unsigned refused_ = 0;
};
