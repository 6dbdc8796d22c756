#!/usr/bin/env bash
# The Windows suite: the cross build with mingw-w64, then every test of it
# under wine (the unit tests, the command-line end-to-end script on the .exe
# files, the compiled resources, and the dialogs driven on private displays),
# in a wine root of its own that is removed afterwards.
#   scripts/test-windows.sh [RESULTS_DIR]
# RESULTS_DIR gets windows-build.log, windows-ctest.log, windows-ctest.xml
# (JUnit) and windows-screens/ (the dialogs as PNG, as BMP where no converter
# is installed). The last line of output is the summary. Without the cross
# compiler, wine, Xvfb or xdotool the suite is skipped (exit status 77).
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$top/build/test-results}" && cd "${1:-$top/build/test-results}" && pwd)
build=${WINDOWS_BUILD_DIR:-$top/build-win}
jobs=$(nproc)

missing=()
for tool in x86_64-w64-mingw32-g++-posix wine Xvfb xdotool localedef; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "windows: skipped (not installed: ${missing[*]})"
  exit 77
fi

WINE_TEST_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/quenlar-wine-run.XXXXXX")
export WINE_TEST_ROOT
screens="$out/windows-screens"
rm -rf "$screens"
export QUENLAR_GUI_ARTIFACTS="$screens"
clean_up() {
  WINEPREFIX="$WINE_TEST_ROOT/prefix" wineserver -k >/dev/null 2>&1
  WINEPREFIX="$WINE_TEST_ROOT/display-source/prefix" wineserver -k >/dev/null 2>&1
  rm -rf "$WINE_TEST_ROOT"
}
trap clean_up EXIT

start=$SECONDS
if ! { cmake -S "$top" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" &&
       cmake --build "$build" -j"$jobs"; } >"$out/windows-build.log" 2>&1; then
  tail -20 "$out/windows-build.log"
  echo "windows: FAILED: the cross build (see $out/windows-build.log)"
  exit 1
fi
build_s=$((SECONDS - start))

# One wine server for the whole run. Left to itself it quits a few seconds
# after its last client, and a program started just as it quits can fail to
# come up; the console tests all share this prefix.
WINEPREFIX="$WINE_TEST_ROOT/prefix" wineserver -p

dialog_tests=$(ctest --test-dir "$build" -N -L wine-gui | sed -n 's/^Total Tests: //p')
if [[ -z "$dialog_tests" || "$dialog_tests" -eq 0 ]]; then
  echo "windows: FAILED: no dialog tests registered (tests/win32/CMakeLists.txt must add_subdirectory(gui))"
  exit 1
fi

start=$SECONDS
ctest --test-dir "$build" -j"$jobs" --output-on-failure --output-junit "$out/windows-ctest.xml" \
  >"$out/windows-ctest.log" 2>&1
status=$?
test_s=$((SECONDS - start))
total=$(sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$out/windows-ctest.log")
failed=$(sed -n 's/.*, \([0-9]*\) tests failed out of .*/\1/p' "$out/windows-ctest.log")

shots=0
for bmp in "$screens"/*.bmp; do
  [[ -e "$bmp" ]] || continue
  shots=$((shots + 1))
  if command -v convert >/dev/null && convert "$bmp" "${bmp%.bmp}.png" 2>/dev/null; then rm -f "$bmp"; fi
done

# What each failed test printed, so that a failure on another machine can be
# read from this output alone.
failure_output() {
  awk '/ Test +#[0-9]+: .*\*\*\*/ { shown = 0; echo = 1; print; next }
       /^ +Start +[0-9]+: |^ *[0-9]+\/[0-9]+ Test +#|^[0-9]+% tests passed/ { echo = 0 }
       echo && shown++ < 40' "$1" | head -200
  grep -E '^\s+[0-9]+ - ' "$1" | head -30
}

# Each failed test's name with the first line of its output that tells the
# failure, "NAME: LINE; ...", for the result line.
first_failures() {
  local name="" want=0 line said=""
  while IFS= read -r line; do
    if [[ $line =~ Test\ +#[0-9]+:\ +([^ ]+)\ .*\*\*\*([A-Za-z]+) ]]; then
      ((want)) && said+="$name; "
      name="${BASH_REMATCH[1]} (${BASH_REMATCH[2]})" want=1
    elif ((want)) && [[ $line =~ Failure|FAIL|[Ee]rror|[Tt]imeout ]]; then
      said+="$name: $(sed 's/^ *//' <<<"$line" | cut -c1-200); "
      want=0
    fi
  done <"$1"
  ((want)) && said+="$name; "
  printf '%s' "${said%; }"
}

# A failed test runs once more, alone: wine on a loaded machine now and then
# fails to bring a program up at all. A test that then passes is reported,
# with what its first run printed, but does not fail the suite; one that
# fails twice does.
flaky=""
rm -f "$out/windows-ctest-rerun.log"
if [[ $status -ne 0 ]]; then
  failure_output "$out/windows-ctest.log"
  if [[ -n "$failed" && "$failed" -le 5 ]]; then
    echo "--- running the failed tests again"
    if ctest --test-dir "$build" --rerun-failed --output-on-failure >"$out/windows-ctest-rerun.log" 2>&1; then
      status=0
      flaky="; ${failed} failed once and passed when run again: $(first_failures "$out/windows-ctest.log")"
    else
      failure_output "$out/windows-ctest-rerun.log"
    fi
  fi
fi

if [[ $status -ne 0 ]]; then
  echo "windows: FAILED: ${failed:-?} of ${total:-?} tests under wine (see $out/windows-ctest.log); build ${build_s} s, tests ${test_s} s"
  exit 1
fi
echo "windows: passed ${total} tests under wine (${dialog_tests} on dialogs), ${shots} screenshots in $screens; build ${build_s} s, tests ${test_s} s${flaky}"
