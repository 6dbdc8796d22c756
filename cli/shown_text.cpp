#include "cli/shown_text.h"

#include <cstdio>

void SayProblem(const char* program, std::string_view problem) {
  std::fprintf(stderr, "%s: %s\n", program, ShownText(problem).c_str());
}
