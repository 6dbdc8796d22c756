#include "app/command_line.h"

namespace {

const OptionSpec* Find(std::span<const OptionSpec> specs, std::string_view name) {
  for (const OptionSpec& spec : specs)
    if (spec.name == name || (!spec.alias.empty() && spec.alias == name)) return &spec;
  return nullptr;
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, std::span<const OptionSpec> specs, ParsedOptions& parsed,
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
    const std::size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    const std::string name = arg.substr(0, equals);
    const OptionSpec* spec = Find(specs, name);
    if (!spec && unknownAsOperands) {
      parsed.operands.push_back(arg);
      continue;
    }
    if (!spec) {
      error = "unknown option " + name;
      return false;
    }
    const std::string shown(spec->name);
    std::string value;
    if (spec->kind == OptionKind::Flag) {
      if (equals != std::string::npos) {
        error = name + " takes no value";
        return false;
      }
    } else if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
      if (value.empty()) {
        error = name + " needs " + std::string(spec->value) + " after '='";
        return false;
      }
    } else if (spec->kind == OptionKind::Value) {
      if (i + 1 >= args.size()) {
        error = name + " needs " + std::string(spec->value);
        return false;
      }
      value = args[++i];
      if (value.empty()) {
        error = name + " needs " + std::string(spec->value) + ", not an empty one";
        return false;
      }
    }
    const auto [it, fresh] = parsed.given.emplace(spec->name, value);
    if (!fresh && spec->kind != OptionKind::Flag) {
      error = shown + " is given twice";
      return false;
    }
  }
  return true;
}
