/*
 * Walks the text from the front, taking one ASCII character, one whole UTF-8 sequence or one
 * invalid byte per turn, and appends it either unchanged or as an escape. ShownLines applies this
 * to each piece between line feeds.
 */
#include "format/shown_text.h"

#include <cstdint>
#include <cstdio>

#include "format/utf8.h"

std::string ShownText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  char escape[8];
  while (!text.empty()) {
    const auto byte = static_cast<std::uint8_t>(text[0]);
    std::size_t taken = 1;
    if (byte == '\n') {
      shown += "\\n";
    } else if (byte == '\r') {
      shown += "\\r";
    } else if (byte == '\t') {
      shown += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      shown += escape;
    } else if (byte < 0x80) {
      shown += text[0];
    } else if ((taken = Utf8SequenceLength(text, 0)) == 0) {
      // The condition above has just set this to 0; without the reset nothing would be removed and
      // the loop would never end.
      taken = 1;
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      shown += escape;
    } else if (byte == 0xC2 && static_cast<std::uint8_t>(text[1]) < 0xA0) {
      // After a 0xC2 lead the second byte equals the code point: C2 9B is U+009B.
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<std::uint8_t>(text[1]));
      shown += escape;
    } else if (const std::uint32_t point = Utf8CodePoint(text, 0); point == 0x2028 || point == 0x2029) {
      // The line and paragraph separators end a line for many readers.
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(point));
      shown += escape;
    } else {
      shown.append(text.substr(0, taken));
    }
    text.remove_prefix(taken);
  }
  return shown;
}

// A CR before a line feed belongs to the piece, so it shows as \r ahead of the kept break.
std::string ShownLines(std::string_view text) {
  std::string shown;
  for (std::size_t end; (end = text.find('\n')) != std::string_view::npos; text.remove_prefix(end + 1))
    shown += ShownText(text.substr(0, end)) + "\n";
  return shown + ShownText(text);
}
