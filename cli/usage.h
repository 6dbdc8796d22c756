#pragma once
// The commands and options of the command-line tools, written once. The
// usage text (-h, COMMAND --help), the man pages and the bash completions
// are all made from these tables, so adding an option is one row here.
#include <string>
#include <string_view>
#include <vector>

namespace usage {

struct Option {
  std::string_view name;   // "-o"
  std::string_view value;  // "IMAGE"; empty for a flag
  std::string_view help;
  std::string_view alias = {};  // another spelling, "--output"
};

struct Command {
  std::string_view name;      // empty: the program takes no command word
  std::string_view operands;  // "LIST", "[BARCODE...]"
  std::string_view help;
  std::vector<Option> options;
  bool device = false;  // also takes DEVICE: --virtual[=OPTIONS] or --device PATH
};

// A paragraph of the man page beyond the commands; `inUsage` also puts it at
// the end of the usage text.
struct Section {
  std::string_view title;
  std::string_view text;
  bool inUsage = false;
};

struct Program {
  std::string_view name;
  std::string_view summary;      // the man page's NAME line
  std::string_view description;  // what it does, a few sentences
  std::vector<Command> commands;
  std::vector<Section> sections;
};

const Program& QuenlarCli();
const Program& TessaloomCli();
const std::vector<const Program*>& Programs();

// --virtual[=OPTIONS] and --device PATH.
const std::vector<Option>& DeviceOptions();
// -h/--help and --version, taken by every program and command.
const std::vector<Option>& CommonOptions();

const Command* FindCommand(const Program& program, std::string_view name);
// "convert [--no-check13] [-o IMAGE] LIST"
std::string Synopsis(const Program& program, const Command& command);
// The whole usage text, as -h prints it.
std::string UsageText(const Program& program);
// One command's usage, as `COMMAND --help` prints it.
std::string CommandUsage(const Program& program, const Command& command);
// "quenlar-cli 1.0.5"
std::string VersionLine(const Program& program);

}  // namespace usage
