#!/usr/bin/env bash
# Checks that need no build: the parts include each other only in the direction of use, and
# every tracked C++ file is formatted as .clang-format says.
set -euo pipefail
cd "$(dirname "$0")/.."

python3 scripts/straturi.py

raport=$(mktemp)
trap 'rm -f "$raport"' EXIT
if ! git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror 2>"$raport"; then
  grep -E '^[^ ].*: error:' "$raport" | cut -d: -f1 | sort -u | sed 's/^/not formatted: /'
  echo "run clang-format -i on the files above" >&2
  exit 1
fi
echo "clang-format: ok"
