#!/usr/bin/env bash
# Every test: the native build's unit and end-to-end tests, the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer and under
# ThreadSanitizer, and the Windows, Linux-guest and wine-in-guest suites where
# their tools are installed.
#   scripts/test.sh [--skip SUITE,...]
# A suite that cannot run here (its tools missing) is a failure with its
# reason, unless it was named after --skip: qt (the Qt dialogs), format,
# fuzz, windows, guest, wine-guest, package. What the suites need is installed
# first where that can be done (as root, or through sudo).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${TEST_OUT:-$top/build/test-results}
jobs=$(nproc)
skip=","
while [[ $# -gt 0 ]]; do
  case $1 in
    --skip) skip+="${2:?--skip needs SUITE,...},"; shift 2 ;;
    --skip=*) skip+="${1#--skip=},"; shift ;;
    *) echo "usage: scripts/test.sh [--skip SUITE,...]  (qt format fuzz windows guest wine-guest package)" >&2; exit 2 ;;
  esac
done
skipped() { [[ $skip == *",$1,"* ]]; }
"$top/scripts/install-deps.sh" --missing
mkdir -p "$out"
status=0
could_not_run=()

step() { echo; echo "=== $*"; }

# The C++ style first: it takes seconds and names every file it would change.
if ! skipped format; then
  step "format"
  rc=0
  "$top/scripts/format.sh" --check || rc=$?
  if [[ $rc -eq 77 ]]; then
    could_not_run+=("format (clang-format is not installed)")
  elif [[ $rc -ne 0 ]]; then
    status=1
  fi
fi

# The Qt dialogs are built and tested where Qt 6 is installed; elsewhere that is a suite that could not run.
native=default
if compgen -G "/usr/lib/*/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake" >/dev/null; then
  skipped qt || native=qt
elif ! skipped qt; then
  could_not_run+=("qt (Qt 6 is not installed)")
fi

# Warnings are errors in every build the suite makes (not in a user's own).
export QUENLAR_WARNINGS_AS_ERRORS=ON

# Configures, builds and tests one build tree of CMakePresets.json.
build_and_test() {
  local preset=$1
  (cd "$top" && cmake --preset "$preset" >/dev/null)
  (cd "$top" && cmake --build --preset "$preset" -j"$jobs")
  (cd "$top" && ctest --preset "$preset" -j"$jobs") || status=1
}

step "native build and tests"
build_and_test "$native"

# The programs alone need only CMake and the compiler.
step "build without GoogleTest, Google Benchmark and Qt"
# Installed as such a build is: the command-line tools with their man pages,
# and a menu entry only for a program that is there.
check_minimal_install() {
  local prefix entry program failed=0
  prefix=$(mktemp -d)
  cmake --install "$top/build-minimal" --prefix "$prefix" >/dev/null || failed=1
  for program in quenlar-cli tessaloom-cli; do
    [[ -x $prefix/bin/$program && -f $prefix/share/man/man1/$program.1.gz ]] ||
      { echo "FAIL: the minimal install lacks $program or its man page"; failed=1; }
  done
  for entry in "$prefix"/share/applications/*.desktop; do
    [[ -e $entry ]] || continue
    program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    [[ -x $prefix/bin/$program ]] || { echo "FAIL: $(basename "$entry") runs $program, which is not installed"; failed=1; }
  done
  rm -rf "$prefix"
  return $failed
}
# A user's Release build, warnings left as warnings: it must show none.
if (cd "$top" && cmake --preset minimal >/dev/null && cmake --build --preset minimal --clean-first -j"$jobs") \
  >"$out/minimal-build.log" 2>&1; then
  if grep -n "warning:" "$out/minimal-build.log"; then echo "the Release build warns"; status=1; fi
  check_minimal_install || status=1
else
  tail -30 "$out/minimal-build.log"; status=1
fi

step "sanitizer build and tests (address, undefined)"
build_and_test asan-ubsan

# Without the Qt dialogs: Qt's own locks are not instrumented, so every
# hand-over to its GUI thread would be reported as a race.
step "thread sanitizer build and tests (without the Qt dialogs)"
build_and_test tsan

# Each fuzzer a fixed number of runs (FUZZ_RUNS) from a fixed seed, on a
# seed corpus kept in the repository: the example and bad lists, the images
# of fuzz/corpus/image, the workbooks of fuzz/corpus/workbook, and the report
# descriptors of the hidraw fixtures.
run_fuzzers() {
  (cd "$top" && cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j"$jobs") || return 1
  local seeds=$out/fuzz-corpus fuzzer failed=0
  rm -rf "$seeds" && mkdir -p "$seeds/list" "$seeds/descriptor"
  cp "$top"/examples/price-list.txt "$top"/examples/bad/*.txt "$seeds/list/"
  cp -r "$top/fuzz/corpus/image" "$seeds/image"
  cp -r "$top/fuzz/corpus/workbook" "$seeds/workbook"
  find "$top/tests/link/platform/fixtures" -name report_descriptor -exec sh -c 'cp "$1" "$2/$(echo "$1" | md5sum | cut -c1-8)"' _ {} "$seeds/descriptor" \;
  for fuzzer in list:list list_source:list inspect:image descriptor:descriptor workbook:workbook; do
    local corpus=$seeds/runs-${fuzzer%%:*}
    cp -r "$seeds/${fuzzer#*:}" "$corpus"
    echo "${fuzzer%%:*}_fuzzer: $(ls "$corpus" | wc -l) seeds, ${FUZZ_RUNS:-20000} runs"
    "$top/build-fuzz/fuzz/${fuzzer%%:*}_fuzzer" -runs="${FUZZ_RUNS:-20000}" -seed=1 "$corpus" \
      >"$out/${fuzzer%%:*}_fuzzer.log" 2>&1 || { failed=1; tail -30 "$out/${fuzzer%%:*}_fuzzer.log"; }
  done
  return $failed
}
if ! skipped fuzz; then
  if command -v clang++ >/dev/null; then
    step "fuzzers on the seed corpus"
    run_fuzzers || status=1
  else
    could_not_run+=("fuzz (clang++ is not installed)")
  fi
fi

for suite in "$top"/scripts/test-*.sh; do
  [[ -e "$suite" ]] || continue
  name=$(basename "$suite" .sh)
  name=${name#test-}
  skipped "$name" && continue
  step "$name"
  rc=0
  bash "$suite" "$out" || rc=$?
  if [[ $rc -eq 77 ]]; then
    could_not_run+=("$name (its reason above)")
  elif [[ $rc -ne 0 ]]; then
    status=1
  fi
done

echo
for suite in "${could_not_run[@]}"; do
  echo "=== could not run: $suite; scripts/test.sh --skip ${suite%% *} leaves it out"
  status=1
done
[[ $skip != "," ]] && echo "=== left out as asked:${skip//,/ }"
[[ $status -eq 0 ]] && echo "=== all test suites passed" || echo "=== some test suites FAILED"
exit $status
