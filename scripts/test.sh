#!/usr/bin/env bash
# Every test: the native build's unit and end-to-end tests, the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer and under
# ThreadSanitizer, and the Windows, Linux-guest and wine-in-guest suites where
# their tools are installed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${TEST_OUT:-$top/build/test-results}
jobs=$(nproc)
"$top/scripts/install-deps.sh" --if-missing
mkdir -p "$out"
status=0

step() { echo; echo "=== $*"; }

# The Qt dialogs are built and tested wherever Qt 6 is installed.
native=default
if compgen -G "/usr/lib/*/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake" >/dev/null; then native=qt; fi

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
(cd "$top" && cmake --preset minimal >/dev/null && cmake --build --preset minimal -j"$jobs") || status=1

step "sanitizer build and tests (address, undefined)"
build_and_test asan-ubsan

# Without the Qt dialogs: Qt's own locks are not instrumented, so every
# hand-over to its GUI thread would be reported as a race.
step "thread sanitizer build and tests (without the Qt dialogs)"
build_and_test tsan

for suite in "$top"/scripts/test-*.sh; do
  [[ -e "$suite" ]] || continue
  step "$(basename "$suite" .sh)"
  bash "$suite" "$out" || status=1
done

echo
[[ $status -eq 0 ]] && echo "=== all test suites passed" || echo "=== some test suites FAILED"
exit $status
