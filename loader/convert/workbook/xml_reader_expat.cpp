/*
 * Feeds XML bytes from a ByteSource to expat in chunks and passes element starts, element ends and
 * text to an XmlHandler as they are parsed. ParseXml runs the loop; the callbacks run inside
 * XML_ParseBuffer and share a Context handed over as expat's user data. A callback has no return
 * value, so it stops the parser and the loop learns why from handler.stop or refused.
 */
#include <expat.h>

#include <string>
#include <vector>

#include "loader/convert/workbook/xml_reader.h"

namespace workbook {

namespace {

constexpr std::size_t CHUNK = 64 * 1024;

struct Context {
  XML_Parser parser;
  XmlHandler& handler;
  bool refused = false;
  std::vector<XmlAttribute> attributes;
};

void CheckStop(Context& c) {
  if (c.handler.stop) XML_StopParser(c.parser, XML_FALSE);
}

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  Context& c = *static_cast<Context*>(data);
  c.attributes.clear();
  // The array alternates names and values and ends in a null name; the views hold only during this
  // callback.
  for (const XML_Char** a = attributes; a[0]; a += 2) c.attributes.push_back({LocalName(a[0]), a[1]});
  c.handler.Start(LocalName(name), c.attributes.data(), c.attributes.size());
  CheckStop(c);
}

void XMLCALL OnEnd(void* data, const XML_Char* name) {
  Context& c = *static_cast<Context*>(data);
  c.handler.End(LocalName(name));
  CheckStop(c);
}

void XMLCALL OnText(void* data, const XML_Char* text, int length) {
  Context& c = *static_cast<Context*>(data);
  // One run of text may arrive in several calls, split at a reference or a chunk's end, so the
  // handler must join them.
  c.handler.Text(std::string_view(text, static_cast<std::size_t>(length)));
  CheckStop(c);
}

// A workbook part never declares a document type; one that does is refused
// before any entity in it could be defined.
void XMLCALL OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  Context& c = *static_cast<Context*>(data);
  c.refused = true;
  XML_StopParser(c.parser, XML_FALSE);
}

void XMLCALL OnEntity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                      const XML_Char*, const XML_Char*) {
  Context& c = *static_cast<Context*>(data);
  c.refused = true;
  XML_StopParser(c.parser, XML_FALSE);
}

struct ParserHolder {
  XML_Parser parser;
  ~ParserHolder() { XML_ParserFree(parser); }
};

}  // namespace

XmlStatus ParseXml(ByteSource& source, XmlHandler& handler) {
  ParserHolder holder{XML_ParserCreate("UTF-8")};
  if (!holder.parser) return XmlStatus::Malformed;
  Context c{holder.parser, handler, false, {}};
  XML_SetUserData(holder.parser, &c);
  XML_SetElementHandler(holder.parser, OnStart, OnEnd);
  XML_SetCharacterDataHandler(holder.parser, OnText);
  XML_SetStartDoctypeDeclHandler(holder.parser, OnDoctype);
  XML_SetEntityDeclHandler(holder.parser, OnEntity);
  XML_SetParamEntityParsing(holder.parser, XML_PARAM_ENTITY_PARSING_NEVER);
  for (;;) {
    void* buffer = XML_GetBuffer(holder.parser, static_cast<int>(CHUNK));
    if (!buffer) return XmlStatus::Malformed;
    const std::size_t got = source.Read(static_cast<char*>(buffer), CHUNK);
    // Checked before parsing, or a failed read of 0 bytes would pass for the end of the document.
    if (source.failed) return XmlStatus::SourceFailed;
    // The empty final buffer makes expat report elements still open as an error.
    const XML_Status status = XML_ParseBuffer(holder.parser, static_cast<int>(got), got == 0);
    // Tested before status, because a stopped parser also returns an error and would count as
    // Malformed.
    if (handler.stop) return XmlStatus::Stopped;
    if (c.refused || status != XML_STATUS_OK) return XmlStatus::Malformed;
    if (got == 0) return XmlStatus::Done;
  }
}

}  // namespace workbook
