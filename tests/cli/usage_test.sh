#!/usr/bin/env bash
# The usage text, the man pages and the programs agree: every option the
# usage text names is one the program takes, every option appears in the man
# page, the man pages render without a warning, --version prints the
# version the build was given, and output that cannot be written fails.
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

# Output that cannot be written (a full disk, a closed descriptor) is a
# failure with a message, whatever was asked; a usage error keeps its 2.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '条码\t品名\n6950740943218\t旺旺雪饼\n' >"$work/list.txt"

# Every value a completion offers for an option is one the program takes
# (whether the list then reads in it is another matter: not wrong usage).
offered=0
while read -r option values; do
  for value in $values; do
    offered=$((offered + 1))
    "$bin/quenlar-cli" convert "$option" "$value" "$work/list.txt" >/dev/null 2>"$work/err"
    [[ $? -ne 2 ]] || fail "quenlar-cli convert $option $value: $(head -1 "$work/err")"
  done
done < <(sed -nE 's/^ +(--[a-z0-9-]+)[ |a-z0-9-]*\) echo "([^"]*)" ;;$/\1 \2/p' \
  <(sed -n '/^_quenlar_cli_choices()/,/^}/p' "$share/bash-completion/completions/quenlar-cli"))
[[ $offered -gt 0 ]] || fail "the completion offers no option values"

# output to, exit status, standard error (grep -E; empty: nothing), program and arguments
while IFS='|' read -r to want message command; do
  read -ra args <<<"$command"
  case $to in
    full) err=$("$bin/${args[0]}" "${args[@]:1}" 2>&1 >/dev/full) ;;
    closed) err=$("$bin/${args[0]}" "${args[@]:1}" 2>&1 >&-) ;;
    null) err=$("$bin/${args[0]}" "${args[@]:1}" 2>&1 >/dev/null) ;;
  esac
  status=$?
  if [[ -z $message ]]; then [[ -z $err ]]; else grep -qE -- "$message" <<<"$err"; fi
  said=$?
  [[ $status -eq $want && $said -eq 0 ]] ||
    fail "$command >$to: exit $status (wanted $want), stderr '$(head -2 <<<"$err")'"
done <<ROWS
full|1|^quenlar-cli: cannot write the output|quenlar-cli --version
full|1|^quenlar-cli: cannot write the output|quenlar-cli --help
full|1|^quenlar-cli: cannot write the output|quenlar-cli convert --help
full|1|^quenlar-cli: cannot write the output|quenlar-cli convert $work/list.txt
full|1|^quenlar-cli: cannot write the output|quenlar-cli load $work/list.txt --virtual=loading
closed|1|^quenlar-cli: cannot write the output: Bad file descriptor\$|quenlar-cli --version
full|2|^quenlar-cli: unknown option --bogus|quenlar-cli convert --bogus $work/list.txt
full|1|^tessaloom-cli: cannot write the output|tessaloom-cli --version
full|1|^tessaloom-cli: cannot write the output|tessaloom-cli --virtual
null|0||quenlar-cli convert $work/list.txt
null|0||tessaloom-cli --virtual
ROWS

[[ $failures -eq 0 ]] && echo "usage, man pages and programs agree"
[[ $failures -eq 0 ]]
