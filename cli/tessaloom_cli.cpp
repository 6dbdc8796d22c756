// tessaloom-cli: sets the scanner's clock (the command is declared in
// tessaloom_commands.cpp).
#include "cli/dispatch.h"
#include "cli/utf8_args.h"

namespace {

int Run(std::vector<std::string> args) { return RunProgram(usage::TessaloomCli(), std::move(args)); }

}  // namespace

QUENLAR_MAIN(Run, "tessaloom-cli")
