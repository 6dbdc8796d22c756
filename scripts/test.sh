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

# Configures, builds and tests one build tree: build_and_test DIR [CMAKE ARGS...]
build_and_test() {
  local dir="$top/$1"
  shift
  cmake -S "$top" -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" -j"$jobs" --output-on-failure || status=1
}

step "native build and tests"
build_and_test build "${qt[@]}"

step "sanitizer build and tests (address, undefined)"
build_and_test build-asan -DQUENLAR_SANITIZE=address,undefined -DQUENLAR_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug

# Without the Qt dialogs: Qt's own locks are not instrumented, so every
# hand-over to its GUI thread would be reported as a race.
step "thread sanitizer build and tests (without the Qt dialogs)"
build_and_test build-tsan -DQUENLAR_SANITIZE=thread -DQUENLAR_BENCH=OFF -DQUENLAR_QT=OFF -DCMAKE_BUILD_TYPE=Debug

for suite in "$top"/scripts/test-*.sh; do
  [[ -e "$suite" ]] || continue
  step "$(basename "$suite" .sh)"
  bash "$suite" "$out" || status=1
done

echo
[[ $status -eq 0 ]] && echo "=== all test suites passed" || echo "=== some test suites FAILED"
exit $status
