/*
 * Turns an argument list into options and operands, guided by a table of OptionDef. The first pass
 * only looks for help and version, so both are known even if the second stops at an error. The
 * second takes the arguments in order, looks each option up and files its value under the table's
 * name. Both passes end at `--`.
 */
#include "app/command_line.h"

namespace {

const OptionDef* Find(std::span<const OptionDef> defs, std::string_view name) {
  for (const OptionDef& def : defs)
    if (def.name == name || (!def.alias.empty() && def.alias == name)) return &def;
  return nullptr;
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, std::span<const OptionDef> defs, ParsedOptions& parsed,
                  std::string& error, bool unknownAsOperands) {
  parsed = ParsedOptions{};
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "-h" || arg == "--help") parsed.help = true;
    if (arg == "--version") parsed.version = true;
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      parsed.operands.insert(parsed.operands.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    if (arg == "-h" || arg == "--help" || arg == "--version") continue;
    if (arg.size() < 2 || arg[0] != '-') {  // "-" alone is an operand too
      parsed.operands.push_back(arg);
      continue;
    }
    // Only an argument that starts with `--` is split at '=': `--port=3` gives the name `--port`,
    // while `-o=x` is looked up whole. Without a split, substr up to npos copies the entire
    // argument.
    const std::size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    const std::string name = arg.substr(0, equals);
    const OptionDef* def = Find(defs, name);
    if (!def && unknownAsOperands) {
      parsed.operands.push_back(arg);
      continue;
    }
    if (!def) {
      error = "unknown option " + name;
      return false;
    }
    const std::string shown(def->name);
    std::string value;
    if (def->kind == OptionKind::Flag) {
      if (equals != std::string::npos) {
        error = name + " takes no value";
        return false;
      }
    } else if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
      if (value.empty()) {
        error = name + " needs " + std::string(def->value) + " after '='";
        return false;
      }
    } else if (def->kind == OptionKind::Value) {
      if (i + 1 >= args.size()) {
        error = name + " needs " + std::string(def->value);
        return false;
      }
      value = args[++i];
      if (value.empty()) {
        error = name + " needs " + std::string(def->value) + ", not an empty one";
        return false;
      }
    }
    // The key is the table's name, so an alias and the main spelling count as the same option.
    // emplace keeps the first entry, and `fresh` turns false on a repeat.
    const auto [it, fresh] = parsed.given.emplace(def->name, value);
    if (!fresh && def->kind != OptionKind::Flag) {
      error = shown + " is given twice";
      return false;
    }
  }
  return true;
}
