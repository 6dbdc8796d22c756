#pragma once
// The interface paths that the hidraw platform lists, one per top-level
// collection, as Windows lists one device interface per collection.
//
// A hidraw node stands for a whole device interface, which may hold several
// top-level collections (a keyboard, a mouse and a vendor collection in one
// descriptor). Listing such a node once would hand FindScanner's usage
// filter only one collection, and it would reject the device for its
// keyboard, or accept it for the wrong one. So a node with one collection is
// listed under its plain /dev path, and a node with several is listed once
// per collection under the /dev path with "#k" (k = 1, 2, ... in descriptor
// order, like Windows' "&col01"). Every such path opens the same node; the
// handle then carries its collection's capabilities and reads only its
// collection's input reports.
#include <string>
#include <string_view>

namespace hid::hidraw {

inline constexpr char COLLECTION_SEPARATOR = '#';

struct InterfaceName {
  unsigned node = 0;
  unsigned collection = 0;  // 1-based; 0 when the path names the plain node
};

std::string NodeDevicePath(const std::string& devRoot, unsigned node);

// collection 0 gives the plain node path.
std::string InterfacePath(const std::string& devRoot, unsigned node, unsigned collection);

// False for anything that is not <devRoot>/hidrawN[#k] with k >= 1.
bool ParseInterfacePath(const std::string& devRoot, std::string_view path, InterfaceName& name);

}  // namespace hid::hidraw
