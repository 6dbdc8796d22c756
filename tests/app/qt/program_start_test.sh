#!/usr/bin/env bash
# The dialog programs' start: help and the version without a display, and
# wrong device options refused with exit code 2 before any dialog comes up.
#   program_start_test.sh VERSION QUENLAR TESSALOOM
set -uo pipefail
failures=0
version=$1
shift

# expect NAME EXIT-CODE PATTERN -- COMMAND...: the exit code, and PATTERN
# (grep -E) in what the command writes to either stream.
expect() {
  local name=$1 code=$2 pattern=$3
  shift 4
  local got status
  got=$("$@" 2>&1)
  status=$?
  if [[ $status -ne $code ]] || ! grep -qE -- "$pattern" <<<"$got"; then
    failures=$((failures + 1))
    echo "FAIL: $name (exit $status, wanted $code; wanted /$pattern/)"
    head -5 <<<"$got"
  fi
}

for program in "$@"; do
  name=$(basename "$program")
  # No display at all: help must not need one.
  expect "$name --help" 0 "^usage: $name \[--virtual" -- env -u DISPLAY QT_QPA_PLATFORM= "$program" --help
  expect "$name --version" 0 "^$name ${version//./\\.}\$" -- env -u DISPLAY QT_QPA_PLATFORM= "$program" --version
  expect "$name unknown argument" 2 "^$name: unknown argument --bogus" -- "$program" --bogus
  # Its control characters escaped, as the command-line tools show them.
  expect "$name unknown argument with controls" 2 "^$name: unknown argument --bogus\\\\x1b\\[2J\\\\n\\[status\\] done\$" \
    -- "$program" $'--bogus\x1b[2J\n[status] done'
  expect "$name bad virtual option" 2 "^$name: --virtual: unknown option \"nonsense\"" -- "$program" --virtual=nonsense
  expect "$name both devices" 2 "^$name: --virtual and --device exclude each other" -- \
    "$program" --virtual --device /dev/hidraw0
  expect "$name device without path" 2 "^$name: --device needs PATH" -- "$program" --device
done

if [[ $failures -ne 0 ]]; then
  echo "$failures check(s) failed"
  exit 1
fi
