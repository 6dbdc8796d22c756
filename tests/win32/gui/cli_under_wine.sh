#!/usr/bin/env bash
# The command-line tools' end-to-end script (tests/cli/cli_test.sh) run on
# the cross-built quenlar-cli.exe and tessaloom-cli.exe under wine: the same
# output lines, byte for byte in UTF-8, and the same exit codes.
#   cli_under_wine.sh BIN_DIR EXAMPLES_DIR
set -uo pipefail
bin=$(cd "$1" && pwd)
examples=$2
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
shims=$(mktemp -d)
trap 'rm -rf "$shims"' EXIT

# Each tool as the script calls it, by its plain name. The C runtime ends
# lines with CR LF; the script compares LF lines, so the CR goes.
for tool in quenlar-cli tessaloom-cli; do
  cat >"$shims/$tool" <<SHIM
#!/usr/bin/env bash
"$top/tests/wine/run.sh" "$bin/$tool.exe" "\$@" | tr -d '\r'
exit "\${PIPESTATUS[0]}"
SHIM
  chmod +x "$shims/$tool"
done

CLI_TEST_WINDOWS=1 exec bash "$top/tests/cli/cli_test.sh" "$shims" "$examples"
