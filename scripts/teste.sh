#!/usr/bin/env bash
# Installs what is needed, builds the Linux and the Windows flavour, and runs every test
# (the Windows executables under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/pregateste.sh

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
trap 'kill -- "-$buildWindows" 2>/dev/null || true' EXIT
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
  cat "$jurnalWindows"
  exit 1
fi
grep -v '^\[[0-9]*/[0-9]*\] ' "$jurnalWindows" || true
tail -n 1 "$jurnalWindows"

faza "windows: tests under Wine"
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
# Wine gives a starting service 10 s to reach its dispatcher (Windows gives 30 s): too little on
# a loaded machine for the first start of a service in a fresh prefix. The service manager reads
# this when it starts, so it is set first and the prefix's programs are started again.
if ! grep -q '"ServicesPipeTimeout"' "$WINEPREFIX/system.reg"; then
  wine reg add 'HKLM\System\CurrentControlSet\Control' /v ServicesPipeTimeout /t REG_SZ \
    /d 120000 /f >/dev/null 2>&1 </dev/null
  wineserver -k
  wineserver -p
fi
# Start Wine's own services now, with no pipe of ctest's to inherit: a service that
# held a test's output pipe open would keep ctest waiting for ever. The tests that use the
# service manager wait until these services have settled.
wine cmd /c exit >/dev/null 2>&1 </dev/null
ctest --preset windows --output-on-failure
faza "done"
