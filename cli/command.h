#pragma once
// A command-line tool is a list of commands, each declared once: its name,
// its operands, its options with their help, whether it takes the device
// group, and the action that runs it. The dispatch (dispatch.h), the usage
// text (usage.h), the man pages and the bash completions (usage_docs.cpp)
// all read these declarations.
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "cli/job_events.h"

// How a command ended, and so the program's exit status. A problem travels
// with its outcome and is printed once, by the dispatch, on standard error.
class CommandResult {
 public:
  enum class Kind {
    Done,         // 0
    Failed,       // 1: the job failed, or its output could not be written
    WrongUsage,   // 2: the problem, then the usage text
    Refused,      // 2: the problem alone (a list of scanners to pick from)
    Interrupted,  // 128+N: stopped by signal N
  };

  static CommandResult Done() { return CommandResult(Kind::Done); }
  // `problem`, when given, goes to standard error as "PROGRAM: PROBLEM".
  static CommandResult Failed(std::string problem = {}) { return CommandResult(Kind::Failed, std::move(problem)); }
  static CommandResult WrongUsage(std::string problem) { return CommandResult(Kind::WrongUsage, std::move(problem)); }
  static CommandResult Refused(std::string problem) { return CommandResult(Kind::Refused, std::move(problem)); }
  static CommandResult Interrupted(int signal, std::string problem = {}) {
    CommandResult result(Kind::Interrupted, std::move(problem));
    result.signal_ = signal;
    return result;
  }
  // Done when `done`, otherwise Failed with nothing more to say.
  static CommandResult DoneIf(bool done) { return done ? Done() : Failed(); }

  Kind kind() const { return kind_; }
  const std::string& problem() const { return problem_; }
  int signal() const { return signal_; }
  int ExitStatus() const;

 private:
  explicit CommandResult(Kind kind, std::string problem = {}) : kind_(kind), problem_(std::move(problem)) {}
  Kind kind_;
  std::string problem_;
  int signal_ = 0;
};

// JSON lines with --json, else a terminal's form or line mode as standard
// output is one or not.
OutputMode OutputModeOf(const ParsedOptions& options);

namespace usage {

struct Command {
  std::string_view name;      // empty: the program takes no command word
  std::string_view operands;  // "LIST", "FILE [BARCODE...]"
  std::string_view help;
  std::vector<OptionDef> options;
  bool device = false;  // also takes the device group (DEVICE_OPTION_DEFS)
  CommandResult (*run)(const ParsedOptions& options) = nullptr;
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

  // A tool of one nameless command (tessaloom-cli) takes no command word.
  bool HasCommandWords() const { return !commands.empty() && !commands.front().name.empty(); }
  bool TakesDevice() const;
  const Command* Find(std::string_view word) const;
};

// Each program's commands, declared in its own file with their actions.
const Program& QuenlarCli();
const Program& TessaloomCli();

// What the parser takes for `command`: its own options, the device group
// and the options of every command (CommonOptions).
std::vector<OptionDef> OptionDefsOf(const Command& command);

}  // namespace usage
