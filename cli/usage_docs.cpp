// Writes the man page or the bash completion of a command-line tool from its
// command declarations: usage-docs man|bash-completion PROGRAM OUTPUT
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app/device_session.h"
#include "cli/usage.h"
#include "sim/virtual_items.h"
#include "version.h"

namespace {

using usage::Command;
using usage::Program;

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
// QUENLAR_HOMEPAGE has to be a string literal, because it is joined with its neighbours at compile
// time.
constexpr std::string_view BUGS = "Report bugs at " QUENLAR_HOMEPAGE
                                  " with the command line, the program's output (with --trace when a "
                                  "device was involved) and the version that --version prints.";

// WriteMan puts these after the program's own sections, in this order, on each page it makes.
constexpr usage::Section CLOSING_SECTIONS[] = {{"FILES", FILES}, {"PERMISSIONS", PERMISSIONS}, {"BUGS", BUGS}};

// The programs this tool can document. One added here can be named on the command line and also
// appears under SEE ALSO on the others' pages.
const std::vector<const Program*>& Programs() {
  static const std::vector<const Program*> programs = {&usage::QuenlarCli(), &usage::TessaloomCli()};
  return programs;
}

// Text for troff: a backslash printed as such, dashes as minus signs, no
// line that a leading dot or quote would turn into a request.
std::string Roff(std::string_view text) {
  // "--port" becomes "\-\-port". The result holds troff escapes, so it must not go through Roff a
  // second time: the backslashes would then be printed.
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\e";
    else if (c == '-') out += "\\-";
    else out += c;
  }
  // "\&" prints nothing, but it moves the dot or quote off the start of the line, where troff
  // looks for requests.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// ASCII letters only. WriteMan applies it before Roff, since raising the case afterwards would
// also change the letter in an escape such as "\e".
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// ".TP" entry: the option in bold, its value in italics.
void ManOption(std::ostream& out, const OptionDef& option) {
  // For a plain option -o with the value IMAGE the tag line reads "\fB\-o\fR \fIIMAGE\fR". An
  // optional value is put in upright brackets with its equals sign, and a flag shows its names
  // alone.
  out << ".TP\n\\fB" << Roff(option.name) << "\\fR";
  if (!option.alias.empty()) out << ", \\fB" << Roff(option.alias) << "\\fR";
  if (option.kind == OptionKind::OptionalValue) out << "[=\\fI" << Roff(option.value) << "\\fR]";
  if (option.kind == OptionKind::Value) out << " \\fI" << Roff(option.value) << "\\fR";
  out << "\n" << Roff(option.help) << ".\n";
}

void WriteMan(std::ostream& out, const Program& program) {
  // A line starting with .\" is a troff comment, so this note stays in the source and is not shown
  // on the page.
  out << ".\\\" Made from the program's command declarations; edit those, not this file.\n";
  out << ".TH " << Roff(Upper(program.name)) << " 1 " << Roff(QUENLAR_RELEASE_DATE) << " \"" << Roff(program.name)
      << " " << QUENLAR_VERSION << "\" \"User Commands\"\n";
  out << ".SH NAME\n" << Roff(program.name) << " \\- " << Roff(program.summary) << "\n";
  // Between .nf and .fi troff does not fill lines, which keeps each command's synopsis on a line
  // of its own.
  out << ".SH SYNOPSIS\n.nf\n";
  for (const Command& command : program.commands) out << Roff(usage::Synopsis(program, command)) << "\n";
  out << Roff(program.name) << " \\-\\-version\n.fi\n";
  out << ".SH DESCRIPTION\n" << Roff(program.description) << "\n";
  // A program without command words gets no COMMANDS heading; the options of its unnamed command
  // follow the description directly.
  const bool named = program.HasCommandWords();
  if (named) out << ".SH COMMANDS\n";
  for (const Command& command : program.commands) {
    if (!named) {
      for (const OptionDef& option : command.options) ManOption(out, option);
      continue;
    }
    out << ".TP\n\\fB" << Roff(command.name) << "\\fR";
    if (!command.operands.empty()) out << " \\fI" << Roff(command.operands) << "\\fR";
    out << "\n" << Roff(command.help) << ".\n";
    if (command.options.empty()) continue;
    // .RS and .RE indent the options under their command. The check above keeps a command without
    // options from leaving an empty pair.
    out << ".RS\n";
    for (const OptionDef& option : command.options) ManOption(out, option);
    out << ".RE\n";
  }
  out << ".SH OPTIONS\n";
  for (const OptionDef& option : usage::CommonOptions()) ManOption(out, option);
  if (program.TakesDevice()) {
    out << ".SH DEVICE\n";
    for (const OptionDef& option : DEVICE_OPTION_DEFS) ManOption(out, option);
    out << ".SH VIRTUAL SCANNER\n"
           "OPTIONS is a comma-separated list: first the identity the scanner starts in, then "
           "any of the other items.\n";
    for (const VirtualItem& item : VirtualItems()) {
      out << ".TP\n\\fB" << Roff(item.name) << "\\fR";
      if (!item.value.empty()) out << "=\\fI" << Roff(item.value) << "\\fR";
      out << "\n" << Roff(item.help) << ".\n";
    }
  }
  // Here `inUsage` is not looked at: the page shows all of the program's sections, while the usage
  // text takes only the marked ones.
  for (const usage::Section& section : program.sections)
    out << ".SH " << Roff(section.title) << "\n" << Roff(section.text) << "\n";
  for (const usage::Section& section : CLOSING_SECTIONS)
    out << ".SH " << Roff(section.title) << "\n" << Roff(section.text) << "\n";
  out << ".SH SEE ALSO\n";
  // The dialog programs' pages are written by hand (packaging/linux).
  out << "\\fBquenlar\\fR(1), \\fBtessaloom\\fR(1)";
  // Programs are compared by address, which works because each one is a single static object. The
  // page for tessaloom-cli thus names quenlar-cli but not itself.
  for (const Program* other : Programs())
    if (other != &program) out << ",\n\\fB" << Roff(other->name) << "\\fR(1)";
  out << ",\n\\fBudev\\fR(7)\n";
}

// Each word comes with a space in front, so results can be appended to one another without a
// separator. Values are left out: an option that takes one gives its bare name.
std::string Words(std::span<const OptionDef> options, bool withAliases) {
  std::string words;
  for (const OptionDef& option : options) {
    words += " " + std::string(option.name);
    if (withAliases && !option.alias.empty()) words += " " + std::string(option.alias);
  }
  return words;
}

// The bash function; the tables come first as locals, the logic is the same
// for every program.
constexpr char COMPLETION_LOGIC[] = R"BASH(
  # The word being completed as the user sees it: bash splits at '=' and ':'.
  local line=${COMP_LINE:0:COMP_POINT}
  local cur=${line##*[[:space:]]}
  local -a before
  read -ra before <<<"${line:0:${#line}-${#cur}}"
  local prev=${before[${#before[@]}-1]}
  local command="" word i
  for ((i = 1; i < ${#before[@]}; i++)); do
    word=${before[i]}
    if [[ " $valued " == *" $word "* ]]; then
      ((i++))
    elif [[ $word != -* && -z $command ]]; then
      command=$word
      break
    fi
  done
  local opts
  opts=$(_options "$command")
  local -a found=()
  # A value from its option's choices, after "--option " or "--option=".
  local choices="" given=$cur chosen=""
  if [[ $cur == --*=* ]]; then
    choices=$(_choices "${cur%%=*}")
    given=${cur#*=}
    chosen=${cur%%=*}=
  elif [[ " $valued " == *" $prev "* ]]; then
    choices=$(_choices "$prev")
  fi
  if [[ -n $choices ]]; then
    for word in $choices; do
      [[ $word == "$given"* ]] && found+=("$chosen$word")
    done
  elif [[ $cur == --virtual=* ]]; then
    local list=${cur#--virtual=}
    local head="" tail=$list
    if [[ $list == *,* ]]; then
      head=${list%,*},
      tail=${list##*,}
    fi
    local candidates=$items
    [[ -z $head ]] && candidates="$identities $items"
    for word in $candidates; do
      [[ $word == "$tail"* ]] && found+=("--virtual=$head$word")
    done
    # After a whole identity or flag, offer the comma that goes on.
    for word in $candidates; do
      [[ $word == "$tail" && $word != *= ]] && found+=("--virtual=$head$word,")
    done
  elif [[ $prev == --device ]]; then
    if [[ -z $cur ]]; then
      mapfile -t found < <(compgen -G "/dev/hidraw*")
    else
      compopt -o filenames 2>/dev/null
      mapfile -t found < <(compgen -f -- "$cur")
    fi
  elif [[ " $valued " == *" $prev "* ]]; then
    compopt -o filenames 2>/dev/null
    mapfile -t found < <(compgen -f -- "$cur")
  elif [[ $cur == -* ]]; then
    mapfile -t found < <(compgen -W "$opts" -- "$cur")
  elif [[ -n $commands && -z $command ]]; then
    mapfile -t found < <(compgen -W "$commands" -- "$cur")
  else
    compopt -o filenames 2>/dev/null
    mapfile -t found < <(compgen -f -- "$cur")
  fi
  # Bash replaces only the part after its last word break in the word.
  local bashword=${COMP_WORDS[COMP_CWORD]}
  local keep=${#cur}
  [[ $cur == *"$bashword" ]] && keep=$((${#cur} - ${#bashword}))
  COMPREPLY=()
  for word in "${found[@]}"; do
    [[ -n $word ]] && COMPREPLY+=("${word:keep}")
  done
  # Inside --virtual= the list goes on after a comma: no space after an
  # item, whole or not. Elsewhere only after an option that wants its value.
  if [[ $cur == --virtual=* || ( ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ) ]]; then
    compopt -o nospace 2>/dev/null
  fi
}
)BASH";

// Writes three shell functions: one prints the options of a command, one the fixed choices of an
// option, and the main one puts the tables into locals and runs the shared logic on them. The
// local names commands, valued, identities and items are the ones COMPLETION_LOGIC reads, so a
// rename has to be made in both places.
void WriteCompletion(std::ostream& out, const Program& program) {
  // "tessaloom-cli" gives "_tessaloom_cli". The other two functions build on this name, because
  // bash keeps all functions in one namespace and the tools' completions may be loaded together.
  std::string function = "_" + std::string(program.name);
  for (char& c : function)
    if (c == '-') c = '_';
  // `valued` lists the options whose value is the next word. The logic skips that word when it
  // looks for the command: in "-o x convert" it passes over x and finds convert. Options with an
  // optional value stay out, as theirs is attached with "=".
  std::string commands, valued;
  for (const Command& command : program.commands) {
    if (!command.name.empty()) commands += " " + std::string(command.name);
    for (const OptionDef& option : command.options)
      if (option.kind == OptionKind::Value) {
        valued += " " + std::string(option.name);
        if (!option.alias.empty()) valued += " " + std::string(option.alias);
      }
  }
  for (const OptionDef& option : DEVICE_OPTION_DEFS)
    if (option.kind == OptionKind::Value) valued += " " + std::string(option.name);
  std::string identities, items;
  for (const VirtualItem& item : VirtualItems()) {
    // An item that takes a value ends in "=", which the logic uses to tell it from a whole one:
    // only an item without it is offered again with a comma.
    std::string& to = item.identity ? identities : items;
    to += " " + std::string(item.name) + (item.value.empty() ? "" : "=");
  }
  std::string device = Words(DEVICE_OPTION_DEFS, true);
  // "--virtual" and "--virtual=" both, so the list of items can follow.
  device += " --virtual=";

  out << "# bash completion for " << program.name << "; made from its command declarations.\n";
  out << function << "_options() {\n  case $1 in\n";
  // An unnamed command becomes the pattern "", which matches the empty command the logic passes
  // while no command word has been found.
  for (const Command& command : program.commands)
    out << "    " << (command.name.empty() ? "\"\"" : std::string(command.name)) << ") echo \""
        << Words(command.options, true) << (command.device ? device : "") << Words(usage::CommonOptions(), true)
        << "\" ;;\n";
  // Reached when no command matches, so before a command word is typed a program with named
  // commands offers only the common options here.
  out << "    *) echo \"" << Words(usage::CommonOptions(), true) << "\" ;;\n  esac\n}\n";
  // The values an option takes, where they are a fixed few.
  out << function << "_choices() {\n  case $1 in\n";
  // In a shell `case` the first matching pattern wins, so a second entry for the same option would
  // never be reached. The first command that declares choices for a name therefore sets them for
  // all commands.
  std::vector<std::string_view> listed;
  for (const Command& command : program.commands)
    for (const OptionDef& option : command.options) {
      if (option.choices.empty() || std::find(listed.begin(), listed.end(), option.name) != listed.end()) continue;
      listed.push_back(option.name);
      std::string words;
      for (std::string_view choice : option.choices) words += (words.empty() ? "" : " ") + std::string(choice);
      out << "    " << option.name;
      if (!option.alias.empty()) out << " | " << option.alias;
      out << ") echo \"" << words << "\" ;;\n";
    }
  // With no choices declared the `case` is left without entries, which bash accepts; the function
  // then prints nothing and the logic goes on to its other branches.
  out << "  esac\n}\n";
  std::string logic = COMPLETION_LOGIC;
  const std::string call = "$(_options ";
  // COMPLETION_LOGIC must contain this call with exactly this spelling: if find came back
  // empty-handed, replace would throw std::out_of_range. Only the first occurrence is renamed.
  logic.replace(logic.find(call), call.size(), "$(" + function + "_options ");
  const std::string choicesCall = "$(_choices ";
  // The logic calls this one more than once, so it is replaced until none is left. The loop ends
  // because the new text has the program's name after "$(_" and no longer matches.
  for (std::size_t at; (at = logic.find(choicesCall)) != std::string::npos;)
    logic.replace(at, choicesCall.size(), "$(" + function + "_choices ");
  out << function << "() {\n";
  // Drops the leading space, or keeps an empty list empty. The logic tests whether `commands` is
  // empty to decide between offering command words and file names.
  out << "  local commands=\"" << commands.substr(commands.empty() ? 0 : 1) << "\"\n";
  out << "  local valued=\"" << valued.substr(valued.empty() ? 0 : 1) << "\"\n";
  // Unlike the two above, these lists have no test for empty: substr(1) throws on an empty string,
  // so VirtualItems must supply at least one identity and one other item.
  out << "  local identities=\"" << identities.substr(1) << "\"\n";
  // No line end here, because the raw string of the logic begins with one.
  out << "  local items=\"" << items.substr(1) << "\"";
  out << logic;
  out << "complete -F " << function << " " << program.name << "\n";
}

}  // namespace

// Exit status 2 stands for wrong arguments and 1 for an output that could not be written.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: usage-docs man|bash-completion PROGRAM OUTPUT\n");
    return 2;
  }
  const std::string what = argv[1], name = argv[2];
  const Program* program = nullptr;
  for (const Program* candidate : Programs())
    if (candidate->name == name) program = candidate;
  if (!program || (what != "man" && what != "bash-completion")) {
    std::fprintf(stderr, "usage-docs: no %s for %s\n", what.c_str(), name.c_str());
    return 2;
  }
  // The whole text is made in memory first, so the output file is opened, and its old content
  // dropped, only after the text is complete.
  std::ostringstream text;
  if (what == "man") WriteMan(text, *program);
  else WriteCompletion(text, *program);
  // Binary mode keeps the line ends as "\n" on each platform.
  std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
  out << text.str();
  // A failed open leaves the stream in a failed state and buffered data may only reach the file on
  // flush, so this one test covers opening and writing.
  if (!out.flush()) {
    std::fprintf(stderr, "usage-docs: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
