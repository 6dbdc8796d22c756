#pragma once
// Texts from outside as the command line shows them (format/shown_text.h).
#include <string_view>

#include "format/shown_text.h"

// "PROGRAM: PROBLEM" on standard error, the problem shown as ShownText shows it.
void SayProblem(const char* program, std::string_view problem);
