#!/usr/bin/env bash
# Fails when a tracked C++ file differs from the repository's .clang-format;
# prints the files to run `clang-format -i` on.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if ! out=$(clang-format --dry-run --Werror "${files[@]}" 2>&1); then
  echo "Not formatted (run clang-format -i on them):"
  printf '%s\n' "$out" | grep -oE '^[^:]+\.(cpp|h):' | sort -u | sed 's/:$//; s/^/  /'
  exit 1
fi
echo "formatting follows .clang-format (${#files[@]} files)"
