#!/usr/bin/env bash
# Golden traces of every virtual-scanner run: the command-line tools' whole
# output, with every report both ways (the virtual scanner's `trace`), for
# the runs the command-line tests make and for each fault of the virtual
# scanner against each job. A change below the command line that alters one
# byte on the wire, one line, its order or an exit code shows up here.
#
#   tests/cli/golden.sh BIN-DIR            compare with tests/cli/golden/ (the suite does this)
#   tests/cli/golden.sh BIN-DIR --update   write tests/cli/golden/ anew; then `git diff tests/cli/golden`
#
# BIN-DIR holds quenlar-cli and tessaloom-cli (build/cli).
set -uo pipefail
bin=$1
mode=${2:-check}
here=$(cd "$(dirname "$0")" && pwd)
golden=$here/golden
examples=$here/../../examples
Q=$bin/quenlar-cli
T=$bin/tessaloom-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$work/out
mkdir -p "$out"

list=$examples/price-list.txt
# A list of three records: a load of it is some sixty reports, so that every
# fault can be placed at each phase of a job.
printf 'code\tname\r\n6900000000001\tapple\r\n6900000000002\tpear\r\n6900000000003\tplum\r\n' >"$work/tiny.txt"
tiny=$work/tiny.txt
sed '0,/\t10\.90\t/s//\t10.91\t/' "$list" >"$work/one-price.txt"

# run NAME [--sorted] COMMAND...: the run's standard output, its standard
# error and its exit code into NAME.txt, the work folder written as @WORK.
# --sorted: lines of several scanners' jobs, which interleave by the
# scheduler, grouped by their port (each job's own order kept).
run() {
  local name=$1 sorted=0
  shift
  [[ $1 == --sorted ]] && { sorted=1; shift; }
  "$@" >"$work/stdout" 2>"$work/stderr"
  local status=$?
  {
    if ((sorted)); then
      awk '{ print ($1 ~ /^\[v[0-9]+\]$/ ? $1 : "[]") "\t" $0 }' "$work/stdout" | sort -s -t $'\t' -k1,1 | cut -f2-
    else
      cat "$work/stdout"
    fi
    echo "--- standard error"
    cat "$work/stderr"
    echo "--- exit $status"
  } | sed "s|$work|@WORK|g" >"$out/$name.txt"
}

# --- the command-line tests' runs ----------------------------------------
for identity in normal loading direct; do
  run "load-$identity" "$Q" load "$list" "--virtual=$identity,trace,flash=$work/flash-$identity.bin"
done
run load-absent "$Q" load "$list" --virtual=absent,trace
run load-link-trace "$Q" load "$list" --virtual=normal --trace
run load-port-v2 "$Q" load "$list" --port v2 --virtual=normal,count=2,trace
run load-port-v4 "$Q" load "$list" --port v4 --virtual=count=3,trace
run load-two-scanners "$Q" load "$list" --virtual=count=2,trace
run erase-two-scanners "$Q" erase --virtual=count=2,trace
run clock-two-scanners "$T" --virtual=count=2,trace
run devices-two "$Q" devices --virtual=count=2,trace
run devices "$Q" devices --virtual=trace
# Several scanners' jobs at once: each job's own trace (--trace), whose lines
# carry its port; the bus's trace would interleave them by the scheduler.
run all-three --sorted "$Q" load "$list" --all --virtual=count=3 --trace
run all-corrupt --sorted "$Q" load "$list" --all --virtual=loading,count=2,corrupt-after=3 --trace
run all-absent --sorted "$Q" load "$list" --all --virtual=absent,trace
run all-port "$Q" load "$list" --all --port v1 --virtual=count=2
run watch-three --sorted "$Q" load "$list" --watch --count 3 --virtual=count=3,plug-ms=5000 --trace
run verify-address "$Q" load "$list" --virtual=loading,corrupt-after=300,trace
run update-full "$Q" load "$list" --virtual=loading,trace,flash="$work/update.bin"
run update-same "$Q" load "$list" --update --virtual=loading,trace,flash="$work/update.bin"
run update-one "$Q" load "$work/one-price.txt" --update --virtual=loading,trace,flash="$work/update.bin"
run save-none "$Q" save -o "$work/none.bin" --virtual=loading,trace
run save-normal "$Q" save -o "$work/saved.bin" --list "$work/saved.txt" --virtual=normal,trace,flash="$work/update.bin"
run verify-equal "$Q" verify "$work/one-price.txt" --virtual=loading,trace,flash="$work/update.bin"
run verify-differs "$Q" verify "$list" --virtual=loading,trace,flash="$work/update.bin"
run verify-corrupt "$Q" verify "$work/one-price.txt" --virtual=loading,trace,flash="$work/update.bin",corrupt-after=0
run erase "$Q" erase --virtual=loading,trace
run clock-normal "$T" --virtual=normal,trace,clock=2024-03-05T14:07:09
run clock-direct "$T" --virtual=direct,trace,clock=2024-03-05T14:07:09
run clock-absent "$T" --virtual=absent,trace
run clock-mute "$T" --virtual=normal,mute-after=0,trace,clock=2024-03-05T14:07:09
run no-return "$Q" load "$list" --virtual=normal,no-return,trace
run bad-option "$Q" load "$list" --virtual=normal,warp=9
run virtual-twice "$Q" load "$list" --virtual --virtual=loading
run flash-folder "$Q" load "$list" --virtual=loading,flash="$work"

# --- each fault against each job ------------------------------------------
# The flash a save or a verify reads: the tiny list, loaded.
"$Q" load "$tiny" --virtual=loading,flash="$work/tiny.bin" >/dev/null
matrix() {  # matrix NAME COMMAND... (the fault options are appended to its --virtual=)
  local name=$1
  shift
  local fault
  for fault in "${faults[@]}"; do
    cp "$work/tiny.bin" "$work/matrix.bin"
    local args=() a
    for a in "$@"; do args+=("${a/@FAULT/$fault}"); done
    run "matrix-$name-${fault//[=,]/-}" "${args[@]}"
  done
}
faults=(absent normal,no-return direct,query=0 direct,query=2 loading,latency=5 loading,erase-ms=5000
  normal,switch-ms=70000)
for n in 0 1 2 3 5 8 13 21 34 55; do
  faults+=("loading,mute-after=$n" "loading,stall-after=$n" "loading,corrupt-after=$n" "loading,unplug-after=$n")
done
for n in 0 1 2 3 5; do
  faults+=("normal,mute-after=$n" "normal,stall-after=$n" "normal,unplug-after=$n")
done
matrix load "$Q" load "$tiny" --virtual=@FAULT,trace,flash="$work/matrix.bin"
matrix erase "$Q" erase --virtual=@FAULT,trace,flash="$work/matrix.bin"
matrix save "$Q" save -o "$work/matrix-save.bin" --virtual=@FAULT,trace,flash="$work/matrix.bin"
matrix verify "$Q" verify "$tiny" --virtual=@FAULT,trace,flash="$work/matrix.bin"
matrix set-time "$T" --virtual=@FAULT,trace,clock=2024-03-05T14:07:09
faults=(direct direct,mute-after=0 direct,stall-after=0 direct,unplug-after=0 direct,query=0)
matrix set-time-direct "$T" --virtual=@FAULT,trace,clock=2024-03-05T14:07:09

if [[ $mode == --update ]]; then
  rm -rf "$golden"
  cp -r "$out" "$golden"
  echo "golden: $(ls "$golden" | wc -l) runs written to $golden"
  exit 0
fi
if diff -r "$golden" "$out" >"$work/diff"; then
  echo "golden: $(ls "$out" | wc -l) runs, each byte as recorded"
else
  head -60 "$work/diff"
  echo "golden: the runs differ from $golden (tests/cli/golden.sh BIN-DIR --update writes them anew)"
  exit 1
fi
