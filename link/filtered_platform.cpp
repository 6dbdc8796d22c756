#include "link/filtered_platform.h"

bool FilteredPlatform::Passes(const std::string& path) {
  if (!path_.empty() && path != path_) return false;
  if (port_.empty()) return true;
  const std::string port = inner_.InterfacePort(path);
  return port.empty() ? path == port_ : port == port_;
}

// Member `index` of the filtered list: count the members that pass.
bool FilteredPlatform::InterfacePath(hid::InterfaceSet set, unsigned index, std::string& path) {
  unsigned seen = 0;
  for (unsigned i = 0; inner_.InterfacePath(set, i, path); ++i)
    if (Passes(path) && seen++ == index) return true;
  return false;
}
