#!/usr/bin/env bash
# Formats the C++ sources with clang-format and .clang-format:
#   scripts/format.sh            rewrites every file that is not formatted
#   scripts/format.sh --check    names them and fails, rewriting nothing
#                                (exit status 77 where clang-format is missing)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
format=$(command -v clang-format-14 || command -v clang-format || true)
if [[ -z $format ]]; then
  if [[ ${1:-} == --check ]]; then
    echo "format: skipped (clang-format is not installed; scripts/install-deps.sh installs it)"
    exit 77
  fi
  echo "format: clang-format is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [[ ${1:-} == --check ]]; then
  unformatted=()
  for file in "${files[@]}"; do
    "$format" --style=file --dry-run -Werror "$file" 2>/dev/null || unformatted+=("$file")
  done
  if [[ ${#unformatted[@]} -gt 0 ]]; then
    printf 'format: not formatted: %s\n' "${unformatted[@]}"
    echo "format: run scripts/format.sh"
    exit 1
  fi
  echo "format: all ${#files[@]} files formatted"
else
  "$format" --style=file -i "${files[@]}"
fi
