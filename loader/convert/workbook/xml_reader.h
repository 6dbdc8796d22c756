#pragma once
// The workbook's XML parts, read as a stream of events by the platform's
// XML library (expat; XmlLite on Windows): no tree is built. Names are given
// without their namespace prefix. A document type declaration is refused,
// so no entity is ever defined, expanded or fetched.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace workbook {

// Where the XML's bytes come from; Read gives 0 at the end and sets
// `failed` when the bytes could not be had.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::size_t Read(char* out, std::size_t room) = 0;
  bool failed = false;
};

struct XmlAttribute {
  std::string_view name;
  std::string_view value;
};

class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  virtual void Start(std::string_view name, const XmlAttribute* attributes, std::size_t count) = 0;
  virtual void End(std::string_view name) = 0;
  virtual void Text(std::string_view text) = 0;
  // Set by the handler to end the reading early.
  bool stop = false;
};

enum class XmlStatus : std::uint8_t {
  Done,
  Stopped,    // the handler set `stop`
  Malformed,  // not well-formed XML, or a document type declaration
  SourceFailed,
};

XmlStatus ParseXml(ByteSource& source, XmlHandler& handler);

// The name after its prefix: "x:row" is "row".
inline std::string_view LocalName(std::string_view name) {
  const std::size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

}  // namespace workbook
