#!/usr/bin/env bash
# `--version` on the four Windows programs under wine: each prints its name
# and the build's version on standard output (a pipe here) and exits 0;
# the dialog programs do so without opening a window.
#   version_under_wine.sh VERSION QUENLAR_EXE TESSALOOM_EXE QUENLAR_CLI_EXE TESSALOOM_CLI_EXE
set -uo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
version=$1
shift
failures=0
for exe in "$@"; do
  name=$(basename "$exe" .exe)
  got=$("$top/tests/wine/run.sh" "$exe" --version </dev/null 2>/dev/null | tr -d '\r')
  status=${PIPESTATUS[0]}
  if [[ $status -ne 0 || $got != "$name $version" ]]; then
    failures=$((failures + 1))
    echo "FAIL: $name --version: exit $status, printed '$got', wanted '$name $version'"
  fi
done
[[ $failures -eq 0 ]] && echo "--version as expected on $# programs"
[[ $failures -eq 0 ]]
