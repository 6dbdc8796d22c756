#pragma once
// The rules that every program's options follow:
//   - an option with a value takes it as `--name VALUE`, `--name=VALUE` or,
//     for a short name, `-o VALUE`; an empty value is wrong usage (an unset
//     variable in a script must not widen what the command does);
//   - an option with a value given twice is wrong usage, named; a flag given
//     twice counts once;
//   - `--` ends the options: everything after it is an operand;
//   - `-h` or `--help` anywhere before `--` asks for the usage, `--version`
//     for the version.
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class OptionKind {
  Flag,           // --no-check13
  Value,          // --device PATH, --device=PATH
  OptionalValue,  // --virtual, --virtual=OPTIONS (the value only after '=')
};

struct OptionDef {
  std::string_view name;  // "-o", "--device"
  OptionKind kind;
  std::string_view alias = {};       // another spelling, "--output"
  std::string_view value = "VALUE";  // what it takes, for the messages and the usage: "PATH"
  std::string_view help = {};        // one line for the usage text and the man page
  // What a completion offers for the value; empty: file names.
  std::span<const std::string_view> choices = {};
};

struct ParsedOptions {
  std::map<std::string, std::string, std::less<>> given;  // by the option's name, not its alias; "" for a flag
  std::vector<std::string> operands;
  bool help = false;
  bool version = false;

  bool Has(std::string_view name) const { return given.find(name) != given.end(); }
  std::string ValueOf(std::string_view name) const {
    const auto it = given.find(name);
    return it == given.end() ? std::string() : it->second;
  }
};

// False with a reason that names the option when the rules are broken or an
// option is unknown (unless `unknownAsOperands`, for a caller that takes the
// rest itself). `help` and `version` are set even then.
bool ParseOptions(const std::vector<std::string>& args, std::span<const OptionDef> defs, ParsedOptions& parsed,
                  std::string& error, bool unknownAsOperands = false);
