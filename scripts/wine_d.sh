#!/usr/bin/env bash
# Runs a command with the prefix's Program Files on a second drive, D:, as an administrator moves
# it on Windows: a folder of the prefix linked as `dosdevices/d:`, and the machine's
# `ProgramFilesDir` pointed there. Wine's service manager builds its services' environment
# (ProgramFiles included) from that value once, at its first service start, so the prefix's
# programs are started again before the command and again after it, once the prefix is back
# as it was. Needs WINEPREFIX and the prefix's persistent wineserver (scripts/mediu_wine.sh).
#   scripts/wine_d.sh <command> [<args>...]
set -u
: "${WINEPREFIX:?WINEPREFIX nesetat}"
cheie='HKLM\Software\Microsoft\Windows\CurrentVersion'
drive="$WINEPREFIX/drive_d"
legatura="$WINEPREFIX/dosdevices/d:"

# The prefix's programs again, the wineserver too with no pipe of the caller's to inherit: CTest
# waits for the end of a test's output, which a persistent wineserver holding it never brings.
reporneste() {
  wineserver -k 2>/dev/null || true
  wineserver -p >/dev/null 2>&1 </dev/null
  wine cmd /c exit >/dev/null 2>&1 </dev/null || true
}

# A run ended by force (CTest's time limit) leaves the prefix on D:, its own value being C:'s.
if [[ "$(readlink "$legatura")" == ../drive_d ]]; then
  rm -f "$legatura"
fi
if [[ -e "$legatura" || -L "$legatura" ]]; then
  echo "[wine_d] $legatura există deja" >&2
  exit 1
fi
vechi=$(wine reg query "$cheie" /v ProgramFilesDir 2>/dev/null </dev/null |
  sed -n 's/^ *ProgramFilesDir *REG_SZ *//p' | tr -d '\r')
if [[ "$vechi" == 'D:\Program Files' ]]; then
  vechi='C:\Program Files'
fi
if [[ -z "$vechi" ]]; then
  echo "[wine_d] ProgramFilesDir nu se poate citi" >&2
  exit 1
fi

# shellcheck disable=SC2317  # run by the EXIT trap
inapoi() {
  wine reg add "$cheie" /v ProgramFilesDir /t REG_SZ /d "$vechi" /f >/dev/null 2>&1 </dev/null
  wineserver -k 2>/dev/null || true
  rm -f "$legatura"
  rm -rf "$drive"
  reporneste
}
trap inapoi EXIT

mkdir -p "$drive/Program Files"
ln -s ../drive_d "$legatura"
wine reg add "$cheie" /v ProgramFilesDir /t REG_SZ /d 'D:\Program Files' /f >/dev/null 2>&1 \
  </dev/null
reporneste
"$@"
rc=$?
exit "$rc"
