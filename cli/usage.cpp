/*
 * Builds the plain-text help of a program from its command table, and the smaller pieces that the
 * man page and completion writer reuses. UsageText and CommandUsage append to one string from top
 * to bottom, with Synopsis giving the command lines and AddRow laying out the rows and wrapped
 * paragraphs. The device, common and section helpers start with their own blank line, so callers
 * add none before them. Nothing is printed here: the texts go back to the caller.
 */
#include "cli/usage.h"

#include <algorithm>

#include "app/device_session.h"
#include "sim/virtual_items.h"
#include "version.h"

namespace usage {

const std::vector<OptionDef>& CommonOptions() {
  static const std::vector<OptionDef> options = {
      {"-h", OptionKind::Flag, "--help", {}, "print the usage; after a command, only that command's"},
      {"--version", OptionKind::Flag, {}, {}, "the program's version"},
      {"--json", OptionKind::Flag, {}, {}, "print each event as one JSON object per line, the exit status last"},
  };
  return options;
}

bool Program::TakesDevice() const {
  return std::any_of(commands.begin(), commands.end(), [](const Command& c) { return c.device; });
}

// Exact match, the first one winning; an empty word finds a command declared without a name. The
// pointer leads into `commands`, so it is good only while that list stays unchanged.
const Command* Program::Find(std::string_view word) const {
  for (const Command& command : commands)
    if (command.name == word) return &command;
  return nullptr;
}

std::vector<OptionDef> OptionDefsOf(const Command& command) {
  std::vector<OptionDef> defs = command.options;
  if (command.device) defs.insert(defs.end(), std::begin(DEVICE_OPTION_DEFS), std::end(DEVICE_OPTION_DEFS));
  defs.insert(defs.end(), CommonOptions().begin(), CommonOptions().end());
  return defs;
}

std::string ValueText(const OptionDef& option) {
  switch (option.kind) {
    case OptionKind::Flag: return {};
    case OptionKind::Value: return " " + std::string(option.value);
    case OptionKind::OptionalValue: return "[=" + std::string(option.value) + "]";
  }
  return {};
}

// For tessaloom-cli's unnamed command, which has no options or operands but takes a device, this
// gives "tessaloom-cli [DEVICE]".
std::string Synopsis(const Program& program, const Command& command) {
  std::string line(program.name);
  if (!command.name.empty()) line += " " + std::string(command.name);
  for (const OptionDef& option : command.options) line += " [" + std::string(option.name) + ValueText(option) + "]";
  if (!command.operands.empty()) line += " " + std::string(command.operands);
  if (command.device) line += " [DEVICE]";
  return line;
}

namespace {

// "  NAME  help", the help wrapped at 79 columns and aligned at `column`.
void AddRow(std::string& out, std::string_view indent, std::string left, std::string_view help, std::size_t column) {
  out += std::string(indent) + left;
  std::size_t at = indent.size() + left.size();
  // Two spaces must fit between name and help. With indent 2 and column 24, a name of 20
  // characters still fits, while one of 21 gets a line of its own; `at` then restarts at 0, so
  // `column - at` below cannot wrap around.
  if (at + 2 > column) {
    out += "\n";
    at = 0;
  }
  bool first = true;
  while (!help.empty()) {
    std::size_t room = 79 - column;
    // The search starts at `room` itself, so a word that ends exactly at the edge stays on the
    // line. At column 24 there is room for 55 characters of help.
    std::size_t cut = help.size() <= room ? help.size() : help.rfind(' ', room);
    // With no space to break at, the word is cut at the full width; each pass must take at least
    // one character or the loop would not end.
    if (cut == std::string_view::npos || cut == 0) cut = std::min(help.size(), room);
    out += std::string(first ? column - at : column, ' ') + std::string(help.substr(0, cut)) + "\n";
    help.remove_prefix(cut);
    while (!help.empty() && help.front() == ' ') help.remove_prefix(1);
    first = false;
    at = 0;
  }
  // An empty help never enters the loop, so the row still needs its line end.
  if (first) out += "\n";
}

std::string OptionLeft(const OptionDef& option) {
  std::string left(option.name);
  if (!option.alias.empty()) left += ", " + std::string(option.alias);
  return left + ValueText(option);
}

void AddDevice(std::string& out) {
  out += "\nDEVICE:\n";
  for (const OptionDef& option : DEVICE_OPTION_DEFS) AddRow(out, "  ", OptionLeft(option), option.help, 24);
  out += "\nVirtual scanner OPTIONS, comma-separated, an identity first:\n";
  for (const VirtualItem& item : VirtualItems()) {
    std::string left(item.name);
    if (!item.value.empty()) left += "=" + std::string(item.value);
    AddRow(out, "  ", left, item.help, 24);
  }
}

void AddCommon(std::string& out) {
  out += "\n";
  for (const OptionDef& option : CommonOptions()) AddRow(out, "  ", OptionLeft(option), option.help, 24);
}

// "EXIT STATUS" -> "Exit status"
std::string SentenceCase(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 1; i < out.size(); ++i)
    if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
  return out;
}

void AddSections(std::string& out, const Program& program) {
  for (const Section& section : program.sections)
    // A row with no name: a blank line, then the text wrapped at 79 columns.
    if (section.inUsage) AddRow(out, "", "", SentenceCase(section.title) + ": " + std::string(section.text), 0);
}

}  // namespace

std::string UsageText(const Program& program) {
  const bool hasCommands = program.HasCommandWords();
  std::string out = "usage: " + std::string(program.name) + (hasCommands ? " COMMAND [OPTION...]\n" : " [DEVICE]\n");
  out += "       " + std::string(program.name) + " --version\n\n";
  std::string summary(program.summary);
  if (!summary.empty() && summary[0] >= 'a' && summary[0] <= 'z')
    summary[0] = static_cast<char>(summary[0] - 'a' + 'A');
  out += summary + ".\n";
  if (hasCommands) out += "\nCommands:\n";
  for (const Command& command : program.commands) {
    if (!command.name.empty()) {
      // Cuts the program's name and the space after it off the synopsis. A named command is sure
      // to have that space, an unnamed one may not, hence the test above.
      out += "  " + Synopsis(program, command).substr(program.name.size() + 1) + "\n";
      AddRow(out, "", "", command.help, 6);
    }
    for (const OptionDef& option : command.options) AddRow(out, "      ", OptionLeft(option), option.help, 28);
  }
  if (program.TakesDevice()) AddDevice(out);
  AddCommon(out);
  AddSections(out, program);
  return out;
}

std::string CommandUsage(const Program& program, const Command& command) {
  std::string out = "usage: " + Synopsis(program, command) + "\n\n" + std::string(command.help) + ".\n";
  if (!command.options.empty()) out += "\n";
  for (const OptionDef& option : command.options) AddRow(out, "  ", OptionLeft(option), option.help, 24);
  if (command.device) AddDevice(out);
  AddSections(out, program);
  return out;
}

std::string VersionLine(const Program& program) { return std::string(program.name) + " " + QUENLAR_VERSION; }

}  // namespace usage
