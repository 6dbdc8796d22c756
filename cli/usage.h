#pragma once
// The texts made from a program's command declarations (command.h): the
// usage text (-h, COMMAND --help) and the pieces the man pages and the
// completions share with it.
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"

namespace usage {

// -h/--help and --version, taken by every program and command.
const std::vector<OptionDef>& CommonOptions();

// "convert [--no-check13] [-o IMAGE] LIST"
std::string Synopsis(const Program& program, const Command& command);
// The whole usage text, as -h prints it.
std::string UsageText(const Program& program);
// One command's usage, as `COMMAND --help` prints it.
std::string CommandUsage(const Program& program, const Command& command);
// "quenlar-cli 1.0.5"
std::string VersionLine(const Program& program);
// The option's value as the usage shows it after its name: " IMAGE",
// "[=OPTIONS]", or empty for a flag.
std::string ValueText(const OptionDef& option);

}  // namespace usage
