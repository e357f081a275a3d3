#!/usr/bin/env bash
# Installs what is needed, builds the Linux and the Windows flavour, and runs every test
# (the Windows executables under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/pregateste.sh

echo "== checks: direction of use, formatting"
bash scripts/verificari.sh

echo "== linux: build"
cmake --preset linux >/dev/null
cmake --build --preset linux
echo "== linux: tests"
ctest --preset linux -j "$(nproc)"

# One clang build under ASan and UBSan serves the unit tests and the fuzz targets.
echo "== linux under ASan and UBSan: build (unit tests and fuzz targets)"
cmake --preset asan >/dev/null
cmake --build --preset asan
echo "== linux under ASan and UBSan: unit tests"
ctest --preset asan -j "$(nproc)"
echo "== fuzz targets: 15 s each, two at a time"
FUZZ_BUILD=build/asan bash scripts/fuzz.sh 15

echo "== windows: build"
cmake --preset windows >/dev/null
cmake --build --preset windows

echo "== windows: tests under Wine"
export WINEPREFIX="$PWD/build/windows/wine" WINEDEBUG=-all WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml="
# The real progress window needs a display: a private X server on a free display number.
ecran=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$ecran" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [[ -s "$ecran" ]] && break; sleep 0.1; done
if [[ -s "$ecran" ]]; then export DISPLAY=":$(head -n1 "$ecran")"; fi
rm -f "$ecran"
# One wineserver for the whole run: it would otherwise exit seconds after each test.
mkdir -p "$WINEPREFIX"
wineserver -k 2>/dev/null || true
wineserver -p
trap 'wineserver -k || true; kill "$xvfb" 2>/dev/null || true' EXIT
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  wineboot --init >/dev/null 2>&1 </dev/null || true
fi
# Start Wine's own services now, with no pipe of ctest's to inherit: a service that
# held a test's output pipe open would keep ctest waiting for ever.
wine cmd /c exit >/dev/null 2>&1 </dev/null
# A fresh Wine prefix is still settling its service manager during the first run;
# one retry of a failed test executable absorbs that.
ctest --preset windows --repeat until-pass:2 --output-on-failure
