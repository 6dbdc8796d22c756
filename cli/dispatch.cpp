/*
 * Runs one command of a program from its arguments and turns the result into the exit status.
 * RunProgram picks the command by the first word, or takes the front one when the program has no
 * command words; RunCommand parses the options, answers help and version, checks the operand count
 * and calls the action. The CommandResult then goes through Finish, which tells the problem and,
 * with --json, adds the exit object. Whether JSON is wanted is settled before parsing, so that a
 * usage error can be reported that way too.
 */
#include "cli/dispatch.h"

#include <cstdio>

#include "cli/cli_window.h"
#include "cli/shown_text.h"
#include "cli/usage.h"
#include "cli/text_out.h"
#include "link/messages.h"

int CommandResult::ExitStatus() const {
  switch (kind_) {
    case Kind::Done: return EXIT_DONE;
    case Kind::Failed: return EXIT_FAILED;
    case Kind::WrongUsage:
    case Kind::Refused: return EXIT_USAGE;
    case Kind::Interrupted: return EXIT_INTERRUPTED + signal_;
  }
  return EXIT_FAILED;
}

OutputMode OutputModeOf(const ParsedOptions& options) {
  if (options.Has("--json")) return OutputMode::Json;
  return StdoutIsTerminal() ? OutputMode::Terminal : OutputMode::Lines;
}

namespace {

// The largest value, so the test `n > most` cannot be true for it.
constexpr std::size_t ANY = static_cast<std::size_t>(-1);

// How many operands "FILE [BARCODE...]" allows: the words outside brackets
// at least, and any number when one of them repeats.
void OperandCounts(std::string_view operands, std::size_t& fewest, std::size_t& most) {
  // The words must be separated by single blanks, since front() needs a word that is not empty.
  // "FILE [BARCODE...]" gives fewest 1 and most 1 after FILE, then most ANY after the bracketed
  // word; an empty text gives 0 and 0.
  fewest = most = 0;
  while (!operands.empty()) {
    const std::size_t space = operands.find(' ');
    const std::string_view word = operands.substr(0, space);
    if (word.front() != '[') ++fewest;
    // Once ANY, it stays ANY: adding 1 would wrap it round to 0.
    most = word.find("...") != std::string_view::npos || most == ANY ? ANY : most + 1;
    operands = space == std::string_view::npos ? std::string_view() : operands.substr(space + 1);
  }
}

// --json asked for before "--", even where the options could not be parsed.
bool AsksForJson(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "--json") return true;
  }
  return false;
}

// The outcome told: the problem on standard error, and the exit status (with
// --json also as the last object).
int Finish(const usage::Program& program, const CommandResult& result, bool json) {
  // A copy, because c_str() is needed below and a string_view need not end in a null character.
  const std::string name(program.name);
  switch (result.kind()) {
    case CommandResult::Kind::WrongUsage:
      if (!result.problem().empty()) SayProblem(name.c_str(), result.problem());
      WriteText(stderr, usage::UsageText(program));
      break;
    case CommandResult::Kind::Refused:
      // A text of several lines made here: its line breaks kept.
      PrintText(stderr, "%s: %s\n", name.c_str(), ShownLines(result.problem()).c_str());
      break;
    default:
      if (!result.problem().empty()) SayProblem(name.c_str(), result.problem());
  }
  if (json) {
    // This Output has a lock of its own and does not exclude writers on the command's Output. It
    // relies on the action having returned, with its printing finished.
    Output out(stdout, OutputMode::Json);
    PrintExitJson(out, result.ExitStatus(), result.problem());
  }
  return result.ExitStatus();
}

CommandResult RunCommand(const usage::Program& program, const usage::Command& command,
                         const std::vector<std::string>& args) {
  ParsedOptions options;
  std::string error;
  // The result is kept rather than acted on at once: a help or version request that the parser has
  // noted takes precedence over an error elsewhere in the arguments.
  const bool parsed = ParseOptions(args, usage::OptionDefsOf(command), options, error);
  if (options.help) {
    const std::string text = program.HasCommandWords() ? usage::CommandUsage(program, command)
                                                       : usage::UsageText(program);
    WriteText(stdout, text);
    return CommandResult::Done();
  }
  if (options.version) {
    PrintText(stdout, "%s\n", usage::VersionLine(program).c_str());
    return CommandResult::Done();
  }
  if (!parsed) return CommandResult::WrongUsage(error);
  std::size_t fewest = 0, most = 0;
  OperandCounts(command.operands, fewest, most);
  const std::size_t n = options.operands.size();
  // A program without command words names the first operand too many. The index is valid because n
  // is greater than most, which also means that most is not ANY here.
  if (!program.HasCommandWords() && n > most)
    return CommandResult::WrongUsage("unknown argument " + options.operands[most]);
  if (n < fewest || n > most) return CommandResult::WrongUsage("usage: " + usage::Synopsis(program, command));
  return command.run(options);
}

}  // namespace

int RunProgram(const usage::Program& program, std::vector<std::string> args) {
  const bool json = AsksForJson(args);
  // The program must declare at least one command, as front() is taken without a check. `args`
  // starts after the program's name.
  if (!program.HasCommandWords()) return Finish(program, RunCommand(program, program.commands.front(), args), json);
  if (args.empty()) return Finish(program, CommandResult::WrongUsage(""), json);
  const std::string word = args[0];
  args.erase(args.begin());
  // Declared commands are looked up first, so one named "help" would win over the built-in word.
  if (const usage::Command* command = program.Find(word))
    return Finish(program, RunCommand(program, *command, args), json);
  if (word == "-h" || word == "--help" || word == "help") {
    WriteText(stdout, usage::UsageText(program));
    return EXIT_DONE;
  }
  if (word == "--version") {
    PrintText(stdout, "%s\n", usage::VersionLine(program).c_str());
    return EXIT_DONE;
  }
  return Finish(program, CommandResult::WrongUsage("unknown command " + word), json);
}
