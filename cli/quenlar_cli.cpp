// quenlar-cli: the loader's jobs for scripts and for anyone without a screen
// (the commands are declared in quenlar_commands.cpp).
#include "cli/dispatch.h"
#include "cli/utf8_args.h"

namespace {

int Run(std::vector<std::string> args) { return RunProgram(usage::QuenlarCli(), std::move(args)); }

}  // namespace

QUENLAR_MAIN(Run, "quenlar-cli")
