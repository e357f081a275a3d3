# The one way the scripts run the Windows build under Wine: a prefix, its wineserver, a private X
# display when windows are drawn, and their end when the script exits. Sourced, not run:
#   source scripts/mediu_wine.sh
#   laIesire '<command>'               # runs at exit, after those added later (last in, first out)
#   pornesteWine <prefix> [<w>x<h>]    # with a size: a private Xvfb display of that size
# The scripts that source it use laIesire for their own clean-up, since it holds the EXIT trap.

_laIesire=()
_curataLaIesire() {
  local i
  for ((i = ${#_laIesire[@]} - 1; i >= 0; i--)); do eval "${_laIesire[i]}" || true; done
}
trap _curataLaIesire EXIT
laIesire() { _laIesire+=("$1"); }

pornesteWine() {
  local prefix=$1 ecran=${2:-}
  export WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win64
  export WINEDLLOVERRIDES="mscoree,mshtml="
  if [[ -n "$ecran" ]]; then
    # A private X server on a free display number.
    local numar
    numar=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "${ecran}x24" -nolisten tcp 3>"$numar" >/dev/null 2>&1 &
    laIesire "kill $! 2>/dev/null"
    for _ in $(seq 100); do [[ -s "$numar" ]] && break; sleep 0.1; done
    if [[ ! -s "$numar" ]]; then
      rm -f "$numar"
      echo "[wine] Xvfb nu a pornit" >&2
      return 1
    fi
    export DISPLAY=":$(head -n1 "$numar")"
    rm -f "$numar"
  fi
  # One wineserver for the whole run, this prefix's only (one left by an interrupted run goes):
  # it would otherwise exit seconds after each program, taking the prefix's services with it.
  mkdir -p "$WINEPREFIX"
  wineserver -k 2>/dev/null || true
  wineserver -p
  laIesire 'wineserver -k'
  if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    wineboot --init >/dev/null 2>&1 </dev/null || true
  fi
  # Wine gives a starting service 10 s to reach its dispatcher (Windows gives 30 s): too little on
  # a loaded machine for the first start of a service in a fresh prefix. The service manager reads
  # this when it starts, so it is set first and the prefix's programs are started again.
  if ! grep -q '"ServicesPipeTimeout"' "$WINEPREFIX/system.reg" 2>/dev/null; then
    wine reg add 'HKLM\System\CurrentControlSet\Control' /v ServicesPipeTimeout /t REG_SZ \
      /d 120000 /f >/dev/null 2>&1 </dev/null
    wineserver -k
    wineserver -p
  fi
  # Wine's own services now, with no pipe of the caller's to inherit: a service that held a
  # test's output pipe open would keep its reader waiting for ever. Tests that use the service
  # manager wait until these services have settled.
  wine cmd /c exit >/dev/null 2>&1 </dev/null || true
}
