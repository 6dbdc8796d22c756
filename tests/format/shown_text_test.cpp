// Texts from outside as every program shows them: nothing in them can end a
// line for any reader, reach a terminal as a command, or pass as UTF-8 when
// it is not; everything else is left as it is.
#include "format/shown_text.h"

#include <gtest/gtest.h>

namespace {

TEST(ShownText, EscapesWhatEndsALineOrCommandsATerminal) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"a\nb\rc\td", "a\\nb\\rc\\td"},
      {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},
      {"\x7f", "\\x7f"},
      {"\xc2\x9b"
       "31m",
       "\\u009b31m"},                                       // CSI as a C1 control
      {"x\xc2\x85[status] done", "x\\u0085[status] done"},  // NEL
      {"x\xe2\x80\xa8[status] done", "x\\u2028[status] done"},
      {"x\xe2\x80\xa9y", "x\\u2029y"},
      {"\xff\xfe", "\\xff\\xfe"},
      {"\xe2\x80", "\\xe2\\x80"},  // cut short
      // Kept: printable text, Chinese, other punctuation of the same block, backslashes.
      {"价目 表\\n.txt", "价目 表\\n.txt"},
      {"\xe2\x80\xa7\xe2\x80\xaa", "\xe2\x80\xa7\xe2\x80\xaa"},
      {"\xc2\xa0", "\xc2\xa0"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownText(c.text), c.shown) << c.text;
}

TEST(ShownLines, KeepsItsOwnLineBreaksOnly) {
  EXPECT_EQ(ShownLines("two scanners:\n  v1\x1b[2J\n  v2\xe2\x80\xa8"), "two scanners:\n  v1\\x1b[2J\n  v2\\u2028");
}

}  // namespace
