#pragma once
// The one dispatch of both tools: the command word, -h/--help and --version,
// the command's options by its declaration, its operands, its action, and
// its outcome as the exit status (a problem printed once, on standard error).
#include <string>
#include <vector>

#include "cli/command.h"

int RunProgram(const usage::Program& program, std::vector<std::string> args);
