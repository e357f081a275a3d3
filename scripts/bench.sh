#!/usr/bin/env bash
# What the service costs a machine: builds the benchmarks in folders of their own (build/bench-linux,
# and build/bench-windows for the Windows rows under Wine), runs every measurement and prints one
# table, each figure beside its reference measured in the same run.
#   bash scripts/bench.sh            every row
#   bash scripts/bench.sh --linux    the Linux rows only (no Windows build, no Wine)
# The table also goes to build/bench-linux/tabel.txt. About 4 minutes once built (two cores), and
# about 1.5 GB in the temporary folder while it runs; then the long runs, about 1 minute on Linux
# and 20 under Wine, and the fleet (10 draws of 50 machines), about 14 minutes of CPU, 7 on two
# idle cores. The builds take about 15 minutes more.
set -euo pipefail
cd "$(dirname "$0")/.."
cu_wine=1
[[ "${1:-}" == --linux ]] && cu_wine=0

if ((cu_wine)); then bash scripts/pregateste.sh >&2; else bash scripts/pregateste.sh linux >&2; fi
source scripts/mediu_wine.sh

linux=build/bench-linux
echo "== linux: build ($linux)" >&2
cmake --preset linux -B "$linux" >/dev/null
cmake --build "$linux" -j2 --target vidovurodore bench_unealta bench_masuri bench_pachet \
  bench_manifest bench_lung bench_flota >&2

wine_args=()
if ((cu_wine)); then
  windows=build/bench-windows
  echo "== windows: build ($windows)" >&2
  cmake --preset windows -B "$windows" -DVIDOVURODORE_BENCH=ON >/dev/null
  cmake --build "$windows" -j2 --target vidovurodore bench_unealta bench_nimic bench_lung >&2
  pornesteWine "$PWD/$windows/wine"
  wine_args=(--wine "$(command -v wine)" "$PWD/$windows/bench/bench_unealta.exe"
    "$PWD/$windows/cmd/vidovurodore/vidovurodore.exe" "$PWD/$windows/bench/bench_nimic.exe")
fi

# The measurements start loopback servers; the end-to-end tests' fixed ports stay theirs alone.
exec 9>/tmp/vidovurodore-porturi.lock
echo "== waiting for the port lock" >&2
flock 9

randuri=$(mktemp)
laIesire "rm -f '$randuri'"
# Runs one measurement: its whole output goes to standard error as it comes (never through a
# reopening of /dev/stderr, which would empty a log file), its rows to the table.
masoara() {
  echo "== $*" >&2
  "$@" | awk '{ sub(/\r$/, ""); print | "cat 1>&2" } /^rand\|/ { sub(/^rand\|/, ""); print }' \
    >>"$randuri"
}
masoara "$linux/bench/bench_masuri" descarcare "${wine_args[@]}"
masoara "$linux/bench/bench_pachet"
masoara "$linux/bench/bench_manifest"
masoara "$linux/bench/bench_masuri" ciclu
masoara "$linux/bench/bench_masuri" verificari "${wine_args[@]}"
masoara "$linux/bench/bench_masuri" pornire "${wine_args[@]}"
flock -u 9
# The long runs use free ports of their own (the Windows one the prefix's program-files folder).
masoara "$linux/bench/bench_lung"
if ((cu_wine)); then masoara wine "$PWD/$windows/bench/bench_lung.exe"; fi
# The fleet in virtual time, no network: its runs on every core, about 7 minutes on two.
masoara "$linux/bench/bench_flota"

{
  echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
  echo
  { echo "measured|figure|reference|ratio (program/reference)|better|goal"; cat "$randuri"; } |
    column -t -s'|' -o '  '
} | tee "$linux/tabel.txt"
