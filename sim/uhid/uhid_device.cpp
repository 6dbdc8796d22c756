/*
 * Presents one HID device to the kernel by exchanging uhid_event records over /dev/uhid. Sending
 * and receiving share the single event_ buffer, so an event that was read lasts only until the
 * next call that fills it. A negative fd_ means there is no device: Create opens it, Destroy
 * closes it, and input and events belong in between.
 */
#include "sim/uhid/uhid_device.h"

#include <fcntl.h>
#include <linux/input.h>  // BUS_USB
#include <linux/uhid.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::uint32_t DEVICE_VERSION = 0x0100;

std::string SystemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

UhidDevice::UhidDevice() : event_(std::make_unique<uhid_event>()) {}

UhidDevice::~UhidDevice() { Destroy(); }

bool UhidDevice::Send(std::string& error) {
  const ssize_t n = write(fd_, event_.get(), sizeof *event_);
  if (n == static_cast<ssize_t>(sizeof *event_)) return true;
  // errno has a meaning only when write returned -1, so a short write gets its own text.
  error = n < 0 ? SystemError("write /dev/uhid") : "write /dev/uhid: short write";
  return false;
}

bool UhidDevice::Create(const std::string& name, const std::string& phys, std::uint16_t vendor, std::uint16_t product,
                        const std::vector<std::uint8_t>& descriptor, std::string& error) {
  Destroy();
  // Checked before the open, so a refusal leaves fd_ negative, as Destroy left it.
  if (descriptor.size() > sizeof event_->u.create2.rd_data) {
    error = "report descriptor too long";
    return false;
  }
  fd_ = open("/dev/uhid", O_RDWR | O_CLOEXEC);
  if (fd_ < 0) {
    error = SystemError("open /dev/uhid");
    return false;
  }
  std::memset(event_.get(), 0, sizeof *event_);
  event_->type = UHID_CREATE2;
  std::snprintf(reinterpret_cast<char*>(event_->u.create2.name), sizeof event_->u.create2.name, "%s", name.c_str());
  std::snprintf(reinterpret_cast<char*>(event_->u.create2.phys), sizeof event_->u.create2.phys, "%s", phys.c_str());
  event_->u.create2.rd_size = static_cast<std::uint16_t>(descriptor.size());
  event_->u.create2.bus = BUS_USB;
  event_->u.create2.vendor = vendor;
  event_->u.create2.product = product;
  event_->u.create2.version = DEVICE_VERSION;
  std::memcpy(event_->u.create2.rd_data, descriptor.data(), descriptor.size());
  if (Send(error)) return true;
  close(fd_);
  // Without this reset a later Destroy would write to and close a descriptor number that may by
  // then belong to another file.
  fd_ = -1;
  return false;
}

void UhidDevice::Destroy() {
  // Lets Create and the destructor call this whether or not a device exists.
  if (fd_ < 0) return;
  std::memset(event_.get(), 0, sizeof *event_);
  event_->type = UHID_DESTROY;
  std::string ignored;  // closing the descriptor destroys the device as well
  Send(ignored);
  close(fd_);
  fd_ = -1;
}

bool UhidDevice::SendInput(const std::uint8_t* data, std::size_t size, std::string& error) {
  if (fd_ < 0) {
    error = "input report while the device is not on the bus";
    return false;
  }
  std::memset(event_.get(), 0, sizeof *event_);
  event_->type = UHID_INPUT2;
  event_->u.input2.size = static_cast<std::uint16_t>(size);
  std::memcpy(event_->u.input2.data, data, size);
  return Send(error);
}

bool UhidDevice::ReadEvent(const OutputSink& output, std::string& error) {
  const ssize_t n = read(fd_, event_.get(), sizeof *event_);
  if (n < 0) {
    // An interrupted or empty read counts as success without an event, so the caller can simply
    // read again.
    if (errno == EINTR || errno == EAGAIN) return true;
    error = SystemError("read /dev/uhid");
    return false;
  }
  if (n == 0) {
    error = "read /dev/uhid: end of file";
    return false;
  }
  switch (event_->type) {
    case UHID_OUTPUT:
      // The sink gets a pointer into event_, so it has to use or copy the data before it calls
      // SendInput, Create or Destroy.
      if (event_->u.output.rtype == UHID_OUTPUT_REPORT) output(event_->u.output.data, event_->u.output.size);
      return true;
    case UHID_GET_REPORT: {
      // The id is saved before the buffer is cleared for the reply, because the kernel matches the
      // reply to the waiting request by it. Answering with EIO ends that wait at once instead of
      // letting it time out.
      const std::uint32_t id = event_->u.get_report.id;
      std::memset(event_.get(), 0, sizeof *event_);
      event_->type = UHID_GET_REPORT_REPLY;
      event_->u.get_report_reply.id = id;
      event_->u.get_report_reply.err = EIO;
      ++refused_;
      return Send(error);
    }
    case UHID_SET_REPORT: {
      const std::uint32_t id = event_->u.set_report.id;
      std::memset(event_.get(), 0, sizeof *event_);
      event_->type = UHID_SET_REPORT_REPLY;
      event_->u.set_report_reply.id = id;
      event_->u.set_report_reply.err = EIO;
      ++refused_;
      return Send(error);
    }
    default:  // START, STOP, OPEN, CLOSE: nothing to do
      return true;
  }
}
