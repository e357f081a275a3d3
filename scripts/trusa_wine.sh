#!/usr/bin/env bash
# The kit for a real Windows machine, proven complete: its zip unpacked into a folder of a fresh
# Wine prefix and run through its own ruleaza.cmd, as a release engineer runs it on Windows.
#   bash scripts/trusa_wine.sh [build/windows] [repede|tot]
# "repede" (the default, what the test command runs): actualizare_test and publica_test in full,
# which the test command's CTest run then leaves to the kit, and the version query's cases;
# "tot": every program, as on a real machine. Exit status: ruleaza.cmd's.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath -m "${1:-build/windows}")
mod=${2:-repede}
[[ "$mod" == tot ]] && mod=""
zip="$build/vidovurodore-trusa.zip"
[[ -f "$zip" ]] || { echo "[trusa] $zip lipsește: cmake --build --preset windows --target trusa" >&2; exit 1; }

source scripts/mediu_wine.sh
prefix="$build/wine-trusa"
rm -rf "$prefix"
laIesire "rm -rf '$prefix'"
# The progress window's tests draw on a private display.
pornesteWine "$prefix" 1280x1024
# Unpacked where a machine's administrator would put it: a folder of drive C:.
trusa="$prefix/drive_c/trusa"
mkdir -p "$trusa"
(cd "$trusa" && cmake -E tar xf "$zip")
cod=0
# The programs' own CI rule holds there too: a missing prerequisite fails. Wine makes each
# program's time zone from the Unix TZ; the tests' offsets are Bucharest's.
CI=true TZ=Europe/Bucharest wine cmd /c 'C:\trusa\ruleaza.cmd' ${mod:+"$mod"} </dev/null >/dev/null 2>&1 || cod=$?
if [[ -f "$trusa/raport.txt" ]]; then
  tr -d '\r' <"$trusa/raport.txt"
else
  echo "[trusa] ruleaza.cmd nu a scris raport.txt" >&2
  cod=1
fi
if [[ $cod -ne 0 ]]; then
  for f in "$trusa"/rezultate/*.txt; do
    grep -q '\[  FAILED  \]' "$f" 2>/dev/null && { echo "== $f"; tr -d '\r' <"$f" | tail -n 60; }
  done
fi
exit "$cod"
