#include "cli/usage.h"

#include <algorithm>

#include "sim/virtual_items.h"
#include "version.h"

namespace usage {

namespace {

constexpr std::string_view EXIT_STATUS =
    "0 done, 1 the job failed or its output could not be written, 2 wrong usage, 128+N a job on the "
    "scanner stopped by signal N.";

// The man pages' closing sections, the same for both tools.
constexpr std::string_view FILES =
    "/usr/lib/udev/rules.d/70-quenlar-scanner.rules: the udev rule that gives the scanner's hidraw nodes "
    "to the user at the seat and to the group plugdev. /dev/hidraw*: the scanner's HID interfaces. "
    "/usr/share/doc/quenlar/examples/price-list.txt: an example barcode list.";
constexpr std::string_view PERMISSIONS =
    "The scanner is reached through its hidraw nodes, which the kernel gives to root alone. The udev "
    "rule that comes with the package opens them to the user logged in at the seat (uaccess) and, for "
    "kiosks and remote sessions, to the members of the group plugdev (mode 0660): add a user with "
    "adduser USER plugdev, who then logs in again. A scanner plugged in before the rule was installed "
    "gets it at once; without the rule, a job says the scanner could not be opened.";
constexpr std::string_view BUGS = "Report bugs at " QUENLAR_HOMEPAGE
                                  " with the command line, the program's output (with --trace when a "
                                  "device was involved) and the version that --version prints.";

}  // namespace

const std::vector<Option>& DeviceOptions() {
  static const std::vector<Option> options = {
      {"--virtual", "[=OPTIONS]", "the virtual scanner, started as OPTIONS say (below)"},
      {"--device", "PATH", "only the HID interface at PATH, as `quenlar-cli devices` lists it"},
      {"--port", "PORT", "only the scanner on PORT, as `quenlar-cli devices` lists it, followed through its switch"},
      {"--trace", "", "print every report both ways in hex, as the link sends and takes it"},
  };
  return options;
}

const std::vector<Option>& CommonOptions() {
  static const std::vector<Option> options = {
      {"-h", "", "print the usage; after a command, only that command's", "--help"},
      {"--version", "", "the program's version"},
  };
  return options;
}

// How convert and load read a list.
static std::vector<Option> ListReadingOptions(std::vector<Option> more) {
  std::vector<Option> options = {
      {"--no-check13", "", "accept barcodes that are not exactly 13 bytes long"},
      {"--csv", "", "read the list as comma-separated values (a LIST named *.csv always is)"},
      {"--encoding", "ENCODING",
       "the list's encoding: auto (the default) reads GBK unless a byte-order mark or UTF-8 "
       "Chinese text says otherwise; gbk, utf-8 or utf-16 force one"},
      {"--sheet", "NAME", "a workbook's (.xlsx, .xlsm, .ods) sheet to read; the first without it"},
  };
  options.insert(options.end(), more.begin(), more.end());
  return options;
}

const Program& QuenlarCli() {
  static const Program program = {
      "quenlar-cli",
      "check, convert and load barcode price lists into the scanner",
      "Reads a tab- or comma-separated barcode price list (a title line, barcodes of up to 13 "
      "bytes, the texts to show; GBK, or UTF-8 or UTF-16 converted to GBK) or a workbook's "
      "sheet (.xlsx, .xlsm, .ods), checks it, converts "
      "it into the scanner's flash database and loads it: erase, write and read back sector by "
      "sector. Without DEVICE the scanner found on the native HID stack is taken; with two or "
      "more attached, a job refuses and lists their ports, so pick one with --port (or load "
      "them all with --all or --watch).",
      {
          {"convert", "LIST", "check and convert a barcode list",
           ListReadingOptions({{"-o", "IMAGE", "write the image (header included) to IMAGE", "--output"}})},
          {"inspect",
           "FILE [BARCODE...]",
           "check an image and show what the scanner would show for each barcode",
           {{"--flash", "", "FILE is a saved 4 MB flash, not an image"}}},
          {"load", "LIST", "convert the list and load it into the scanner",
           ListReadingOptions({{"--update", "", "read each sector first; erase and write only those that differ"},
                               {"--all", "", "convert once and load every attached scanner at the same time"},
                               {"--watch", "", "load each scanner as it is plugged in, until interrupted"},
                               {"--count", "N", "with --watch, stop after N scanners are done"},
                               {"--image", "", "LIST is an image that convert -o wrote: it is loaded as it is"}}),
           true},
          {"erase", "", "erase the first sector of the loaded data", {}, true},
          {"save",
           "",
           "read the loaded database back from the scanner",
           {{"-o", "IMAGE", "write it as an image, as inspect takes it", "--output"},
            {"--list", "LIST", "write it as a GBK barcode list that converts back to it"}},
           true},
          {"verify", "LIST", "convert the list and compare it with what the scanner holds, writing nothing",
           ListReadingOptions({}), true},
          {"devices",
           "",
           "list each scanner once by port, with its mode and interfaces, then the other HID collections",
           {},
           true},
      },
      {
          {"OUTPUT",
           "When standard output is not a terminal, every event is one line that scripts can "
           "read, with the program's own text: [log] TEXT, [message] TEXT, [progress] N%, "
           "[status] busy|done|failed, and before [status] failed one [error] KEYWORD that names the "
           "failure (no-file, bad-list, duplicate, encoding, timeout, ...). On a terminal the "
           "progress is a bar redrawn in place. devices prints [scanner] PORT MODE for each scanner. "
           "With --all and --watch every line of a scanner's job starts with its port, [PORT], and "
           "the last line is [all] N done, M failed; a terminal shows one bar per scanner."},
          {"EXIT STATUS", EXIT_STATUS, true},
          {"FILES", FILES},
          {"PERMISSIONS", PERMISSIONS},
          {"BUGS", BUGS},
      },
  };
  return program;
}

const Program& TessaloomCli() {
  static const Program program = {
      "tessaloom-cli",
      "set the scanner's clock to the computer's local time",
      "Sends the computer's local time to the scanner, once, and prints the time it set (as "
      "[clock] YYYY-MM-DDTHH:MM:SS when standard output is not a terminal). Every "
      "failure is shown as a message. Without DEVICE the scanner found on the native HID stack "
      "is taken; with two or more attached it refuses and lists their ports: pick one with "
      "--port.",
      {
          {"", "", "set the scanner's clock", {}, true},
      },
      {
          {"EXIT STATUS", "0 set, 1 a message was shown or the output could not be written, 2 wrong usage.", true},
          {"FILES", FILES},
          {"PERMISSIONS", PERMISSIONS},
          {"BUGS", BUGS},
      },
  };
  return program;
}

const std::vector<const Program*>& Programs() {
  static const std::vector<const Program*> programs = {&QuenlarCli(), &TessaloomCli()};
  return programs;
}

const Command* FindCommand(const Program& program, std::string_view name) {
  for (const Command& command : program.commands)
    if (command.name == name) return &command;
  return nullptr;
}

std::string Synopsis(const Program& program, const Command& command) {
  std::string line(program.name);
  if (!command.name.empty()) line += " " + std::string(command.name);
  for (const Option& option : command.options) {
    line += " [" + std::string(option.name);
    if (!option.value.empty()) line += " " + std::string(option.value);
    line += "]";
  }
  if (!command.operands.empty()) line += " " + std::string(command.operands);
  if (command.device) line += " [DEVICE]";
  return line;
}

namespace {

// "  NAME  help", the help wrapped at 79 columns and aligned at `column`.
void AddRow(std::string& out, std::string_view indent, std::string left, std::string_view help, std::size_t column) {
  out += std::string(indent) + left;
  std::size_t at = indent.size() + left.size();
  if (at + 2 > column) {
    out += "\n";
    at = 0;
  }
  bool first = true;
  while (!help.empty()) {
    std::size_t room = 79 - column;
    std::size_t cut = help.size() <= room ? help.size() : help.rfind(' ', room);
    if (cut == std::string_view::npos || cut == 0) cut = std::min(help.size(), room);
    out += std::string(first ? column - at : column, ' ') + std::string(help.substr(0, cut)) + "\n";
    help.remove_prefix(cut);
    while (!help.empty() && help.front() == ' ') help.remove_prefix(1);
    first = false;
    at = 0;
  }
  if (first) out += "\n";
}

std::string OptionLeft(const Option& option) {
  std::string left(option.name);
  if (!option.alias.empty()) left += ", " + std::string(option.alias);
  if (!option.value.empty()) left += (option.value.front() == '[' ? "" : " ") + std::string(option.value);
  return left;
}

void AddDevice(std::string& out) {
  out += "\nDEVICE:\n";
  for (const Option& option : DeviceOptions()) AddRow(out, "  ", OptionLeft(option), option.help, 24);
  out += "\nVirtual scanner OPTIONS, comma-separated, an identity first:\n";
  for (const VirtualItem& item : VirtualItems()) {
    std::string left(item.name);
    if (!item.value.empty()) left += "=" + std::string(item.value);
    AddRow(out, "  ", left, item.help, 24);
  }
}

void AddCommon(std::string& out) {
  out += "\n";
  for (const Option& option : CommonOptions()) AddRow(out, "  ", OptionLeft(option), option.help, 24);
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
  const bool hasCommands = !program.commands.empty() && !program.commands.front().name.empty();
  std::string out = "usage: " + std::string(program.name) + (hasCommands ? " COMMAND [OPTION...]\n" : " [DEVICE]\n");
  out += "       " + std::string(program.name) + " --version\n\n";
  std::string summary(program.summary);
  if (!summary.empty() && summary[0] >= 'a' && summary[0] <= 'z')
    summary[0] = static_cast<char>(summary[0] - 'a' + 'A');
  out += summary + ".\n";
  if (hasCommands) out += "\nCommands:\n";
  for (const Command& command : program.commands) {
    if (!command.name.empty()) {
      out += "  " + Synopsis(program, command).substr(program.name.size() + 1) + "\n";
      AddRow(out, "", "", command.help, 6);
    }
    for (const Option& option : command.options) AddRow(out, "      ", OptionLeft(option), option.help, 28);
  }
  if (program.commands.end() !=
      std::find_if(program.commands.begin(), program.commands.end(), [](const Command& c) { return c.device; }))
    AddDevice(out);
  AddCommon(out);
  AddSections(out, program);
  return out;
}

std::string CommandUsage(const Program& program, const Command& command) {
  std::string out = "usage: " + Synopsis(program, command) + "\n\n" + std::string(command.help) + ".\n";
  if (!command.options.empty()) out += "\n";
  for (const Option& option : command.options) AddRow(out, "  ", OptionLeft(option), option.help, 24);
  if (command.device) AddDevice(out);
  AddSections(out, program);
  return out;
}

std::string VersionLine(const Program& program) { return std::string(program.name) + " " + QUENLAR_VERSION; }

}  // namespace usage
