#pragma once
// Texts from outside (paths, arguments, port names, texts read from a list
// or an image) as every program shows them: every control character escaped
// (\n, \r, \t, \x1b), also the C1 controls (\u009b, \u0085), the line and
// paragraph separators (\u2028, \u2029) and bytes that are not UTF-8
// (\xff), so that no such text can break an event into two lines, forge a
// line of its own or send the terminal a command. Everything else, a
// backslash too, stays as it is.
#include <string>
#include <string_view>

std::string ShownText(std::string_view text);

// The same for a text of several lines made here, its line breaks kept.
std::string ShownLines(std::string_view text);
