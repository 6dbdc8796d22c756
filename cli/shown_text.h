#pragma once
// Texts from outside (paths, arguments, texts read from a list or an image)
// as the command line shows them: every control character escaped (\n, \r,
// \t, \x1b), also the C1 controls (\u009b) and bytes that are not UTF-8
// (\xff), so that no such text can break an event into two lines, forge a
// line of its own or send the terminal a command. Everything else, a
// backslash too, stays as it is.
#include <string>
#include <string_view>

std::string ShownText(std::string_view text);

// The same for a text of several lines made here, its line breaks kept.
std::string ShownLines(std::string_view text);

// "PROGRAM: PROBLEM" on standard error, the problem shown as ShownText shows it.
void SayProblem(const char* program, std::string_view problem);
