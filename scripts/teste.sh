#!/usr/bin/env bash
# Installs what is needed, builds the Linux and the Windows flavour, and runs every test
# (the Windows executables under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/pregateste.sh
source scripts/mediu_wine.sh

# Each phase says when it starts, in seconds since the start, to show where the time goes.
inceput=$SECONDS
faza() { echo "== $1 (at $((SECONDS - inceput)) s)"; }

faza "checks: direction of use, formatting"
bash scripts/verificari.sh

faza "linux: build"
cmake --preset linux >/dev/null
cmake --build --preset linux
# The Linux tests spend most of their time waiting for the programs they drive, so the Windows
# build runs beside them; its output is shown when it ends.
faza "linux: tests, with the Windows build beside them"
jurnalWindows=build/windows-build.log
mkdir -p build
setsid bash -c 'cmake --preset windows >/dev/null && cmake --build --preset windows' \
  >"$jurnalWindows" 2>&1 &
buildWindows=$!
laIesire '[[ -z "$buildWindows" ]] || kill -- "-$buildWindows" 2>/dev/null'
ctest --preset linux -j "$(nproc)"

# One clang build under ASan and UBSan serves the unit tests and the fuzz targets.
faza "linux under ASan and UBSan: build (unit tests and fuzz targets)"
cmake --preset asan >/dev/null
cmake --build --preset asan
faza "linux under ASan and UBSan: unit tests"
ctest --preset asan -j "$(nproc)"
faza "fuzz targets: 15 s each, two at a time"
FUZZ_BUILD=build/asan bash scripts/fuzz.sh 15

faza "windows: build (finishing)"
if ! wait "$buildWindows"; then
  buildWindows=""
  cat "$jurnalWindows"
  exit 1
fi
buildWindows=""
grep -v '^\[[0-9]*/[0-9]*\] ' "$jurnalWindows" || true
tail -n 1 "$jurnalWindows"

faza "windows: tests under Wine"
# The real progress window needs a display.
pornesteWine "$PWD/build/windows/wine" 1280x1024
# actualizare_test and publica_test run from the kit below, not here.
ctest --preset windows --output-on-failure -E '^(actualizare_test|publica_test)$'

faza "windows: the kit for a real machine, from its zip in a fresh prefix"
cmake --build --preset windows --target trusa >/dev/null
bash scripts/trusa_wine.sh build/windows repede
faza "done"
