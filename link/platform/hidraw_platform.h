#pragma once
// hid::Platform over Linux hidraw: sysfs lists the nodes and describes them,
// /dev/hidrawN carries the reports. Both roots are parameters so that tests
// can point them at a fixture tree.
#include <bitset>
#include <cstddef>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "link/platform.h"
#include "link/platform/hidraw_transfer.h"

namespace hid {

class HidrawPlatform final : public Platform {
 public:
  explicit HidrawPlatform(std::string sysfsRoot = "/sys", std::string devRoot = "/dev");

  InterfaceSet OpenInterfaceSet() override;
  bool InterfacePath(InterfaceSet set, unsigned index, std::string& path) override;
  void CloseInterfaceSet(InterfaceSet set) override;
  std::string InterfacePort(const std::string& path) override;

  Handle Open(const std::string& path, OpenMode mode) override;
  void Close(Handle handle) override;
  bool GetAttributes(Handle handle, Attributes& attributes) override;
  bool GetCaps(Handle handle, Caps& caps) override;

  Wait OpenWait() override;
  void CloseWait(Wait event) override;

  Transfer Write(Handle handle, Wait event, const std::uint8_t* data, std::size_t length,
                 std::uint32_t timeoutMs) override;
  Transfer Read(Handle handle, Wait event, std::uint8_t* data, std::size_t length, std::uint32_t timeoutMs) override;

  void Sleep(std::uint32_t ms) override;
  LocalTime Now() override;
  std::string LastErrorText() override;
  bool LastOpenWasRefused() override;

  // What is still open, so that tests can check that a job closed it all.
  std::size_t OpenHandleCount() const;
  std::size_t OpenEventCount() const;
  std::size_t OpenInterfaceSetCount() const;

 private:
  // One open interface: the node's file descriptor (none for a query) and
  // what sysfs said about the node and its collection when it was opened.
  struct OpenInterface {
    int fd = -1;
    bool haveAttributes = false;
    int attributesError = 0;
    Attributes attributes;
    bool haveCaps = false;
    int capsError = 0;
    Caps caps;
    bool prependZeroId = false;
    bool filterIds = false;
    std::bitset<256> acceptedIds;
  };

  bool Describe(unsigned node, unsigned collection, OpenInterface& open, int& error);
  Transfer Finish(const hidraw::TransferResult& result);

  const std::string sysfsRoot_;
  const std::string devRoot_;
  mutable std::mutex mutex_;
  std::map<Handle, OpenInterface> handles_;
  Handle nextHandle_ = 1;
  std::map<InterfaceSet, std::vector<std::string>> sets_;
  InterfaceSet nextSet_ = 1;
  std::set<Wait> events_;
  Wait nextEvent_ = 1;
};

}  // namespace hid
