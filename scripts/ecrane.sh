#!/usr/bin/env bash
# Pictures of the progress window as users see it (progress, success, error), taken from the real
# Windows build under Wine on a private Xvfb display, into docs/ecrane/:
#   ecrane.sh [the Windows build folder, build/windows by default]
# The window follows the state file of the prefix's data folder, which this script writes; it is
# drawn at 96 DPI in the bottom-right corner of a 1280x1024 screen, where Wine has no task bar.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/windows}"
exe="$PWD/$build/cmd/vidovurodore/vidovurodore.exe"
if [[ ! -f "$exe" ]]; then
  echo "[ecrane] lipsește $exe: construiește întâi varianta Windows" \
    "(cmake --preset windows && cmake --build --preset windows)" >&2
  exit 1
fi
for unealta in Xvfb wine wineserver import identify; do
  if ! command -v "$unealta" >/dev/null; then
    echo "[ecrane] lipsește $unealta: rulează bash scripts/pregateste.sh" >&2
    exit 1
  fi
done

iesire="$PWD/docs/ecrane"
mkdir -p "$iesire"
latime=1280 inaltime=1024
# The window: 360 x 112 at 96 DPI, 16 from the work area's right and bottom edges.
geometrie="360x112+$((latime - 360 - 16))+$((inaltime - 112 - 16))"
# A prefix of its own, so that a test run's prefix is left alone.
source scripts/mediu_wine.sh
pornesteWine "$PWD/$build/wine-ecrane" "${latime}x${inaltime}"
date="$WINEPREFIX/drive_c/Program Files/Tolvane Zaruvid/vidovurodore"
mkdir -p "$date"

# The window over the region it is drawn in: its mean brightness, 0 for the bare black screen.
luminozitate() {
  import -display "$DISPLAY" -window root -crop "$geometrie" +repage png:- |
    identify -format '%[fx:mean]' png:-
}

# arata <picture> <phase> <wait>: the window for target 2.0.15 while the state file holds
# <phase>, taken <wait> seconds after it shows. A result stays on screen for 6 s at least, from
# the window's first look at the state, made before the window itself.
arata() {
  printf '{\n  "instalata": "2.0.14",\n  "tinta": "2.0.15",\n  "faza": "%s",\n  %s\n}' "$2" \
    '"asteapta_de_la": "0001-01-01T00:00:00Z",
  "manifest_la": "0001-01-01T00:00:00Z",
  "la": "2026-12-15T10:00:00Z"' >"$date/stare.json"
  wine "$exe" fereastra 2.0.15 >/dev/null 2>&1 </dev/null &
  local fereastra=$! gata=0
  for _ in $(seq 300); do
    if awk -v m="$(luminozitate)" 'BEGIN { exit !(m > 0.5) }'; then
      gata=1
      break
    fi
    sleep 0.1
  done
  if ((!gata)); then
    echo "[ecrane] fereastra nu s-a arătat pentru $1" >&2
    exit 1
  fi
  sleep "$3"
  import -display "$DISPLAY" -window root -crop "$geometrie" +repage -strip "$iesire/$1.png"
  kill "$fereastra" 2>/dev/null || true
  wait "$fereastra" 2>/dev/null || true
  echo "[ecrane] $iesire/$1.png"
}

# The band is well inside the track a second after the window shows.
arata progres instaleaza 1
arata reusit reusit 0.2
arata eroare esuat 0.2
