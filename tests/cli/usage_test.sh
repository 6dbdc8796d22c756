#!/usr/bin/env bash
# The usage text, the man pages and the programs agree: every option the
# usage text names is one the program takes, every option appears in the man
# page, the man pages render without a warning, and --version prints the
# version the build was given.
# usage_test.sh BIN_DIR SHARE_DIR VERSION
set -uo pipefail
bin=$1
share=$2
version=$3
failures=0
fail() {
  failures=$((failures + 1))
  echo "FAIL: $*"
}

for program in quenlar-cli tessaloom-cli; do
  got=$("$bin/$program" --version)
  [[ $? -eq 0 && $got == "$program $version" ]] || fail "$program --version printed '$got'"

  help=$("$bin/$program" --help) || fail "$program --help exit status"
  man=$share/man/man1/$program.1
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$man" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "$program.1 renders with warnings: $warnings"
  rendered=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$man" 2>/dev/null | col -b)
  # Every option word of the usage text is in the man page.
  for word in $(grep -oE -- '(^|[ [,])--?[a-z][a-z0-9-]*' <<<"$help" | tr -d ' [,' | sort -u); do
    grep -qF -- "$word" <<<"$rendered" || fail "$program.1 lacks $word"
  done
done

# Each option listed under a command is taken by that command: whatever else
# goes wrong, it is not an unknown option.
command=""
checked=""
while IFS= read -r line; do
  if [[ $line =~ ^\ \ ([a-z]+)\  || $line =~ ^\ \ ([a-z]+)$ ]]; then
    command=${BASH_REMATCH[1]}
  elif [[ -n $command && $line =~ ^\ {6}(-[-a-z0-9]*)(,\ (--[a-z0-9-]+))?(\ ([A-Z]+))? ]]; then
    for option in "${BASH_REMATCH[1]}" "${BASH_REMATCH[3]}"; do
      [[ -n $option ]] || continue
      args=("$command" "$option")
      [[ -n ${BASH_REMATCH[5]} ]] && args+=(value)
      err=$("$bin/quenlar-cli" "${args[@]}" 2>&1 >/dev/null </dev/null)
      checked+=" ${args[*]}"
      grep -q "unknown option" <<<"$err" && fail "quenlar-cli ${args[*]}: $err"
    done
  elif [[ -z $line ]]; then
    command=""
  fi
done < <("$bin/quenlar-cli" --help | sed -n '/^Commands:/,/^$/p')

# And one that is not listed is refused, so the check above can fail.
err=$("$bin/quenlar-cli" convert --not-an-option x 2>&1)
grep -q "unknown option" <<<"$err" || fail "unknown options are not refused"
[[ -n $checked ]] || fail "no command options found in the usage text"

[[ $failures -eq 0 ]] && echo "usage, man pages and programs agree"
[[ $failures -eq 0 ]]
