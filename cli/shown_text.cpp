/*
 * Formats one diagnostic line and hands it to PrintText for standard error.
 */
#include "cli/shown_text.h"

#include <cstdio>

#include "cli/text_out.h"

void SayProblem(const char* program, std::string_view problem) {
  PrintText(stderr, "%s: %s\n", program, ShownText(problem).c_str());
}
