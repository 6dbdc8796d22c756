#!/usr/bin/env bash
# Every test: the native build's unit and end-to-end tests, the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer and under
# ThreadSanitizer, and the Windows and Linux-guest suites where their tools
# are installed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${TEST_OUT:-$top/build/test-results}
jobs=$(nproc)
"$top/scripts/install-deps.sh" --if-missing
mkdir -p "$out"
status=0

step() { echo; echo "=== $*"; }

# The Qt dialogs are built and tested wherever Qt 6 is installed.
qt=()
if compgen -G "/usr/lib/*/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake" >/dev/null; then qt=(-DQUENLAR_QT=ON); fi

step "native build and tests"
cmake -S "$top" -B "$top/build" "${qt[@]}" >/dev/null
cmake --build "$top/build" -j"$jobs"
ctest --test-dir "$top/build" -j"$jobs" --output-on-failure || status=1

step "sanitizer build and tests (address, undefined)"
cmake -S "$top" -B "$top/build-asan" -DQUENLAR_SANITIZE=address,undefined -DQUENLAR_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$top/build-asan" -j"$jobs"
ctest --test-dir "$top/build-asan" -j"$jobs" --output-on-failure || status=1

# Without the Qt dialogs: Qt's own locks are not instrumented, so every
# hand-over to its GUI thread would be reported as a race.
step "thread sanitizer build and tests (without the Qt dialogs)"
cmake -S "$top" -B "$top/build-tsan" -DQUENLAR_SANITIZE=thread -DQUENLAR_BENCH=OFF -DQUENLAR_QT=OFF \
  -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$top/build-tsan" -j"$jobs"
ctest --test-dir "$top/build-tsan" -j"$jobs" --output-on-failure || status=1

for suite in "$top"/scripts/test-*.sh; do
  [[ -e "$suite" ]] || continue
  step "$(basename "$suite" .sh)"
  bash "$suite" "$out" || status=1
done

echo
[[ $status -eq 0 ]] && echo "=== all test suites passed" || echo "=== some test suites FAILED"
exit $status
