#!/usr/bin/env bash
# Runs the fuzz targets (ASan + UBSan, libFuzzer), two at a time, each for the given number of
# seconds, and prints each one's executions per second. A crash, leak, hang or sanitizer report
# fails the run and leaves the input in <build>/fuzz-gasite/.
#   fuzz.sh [secunde] [tinta ...]    default: 60 seconds, every target
# The build folder is FUZZ_BUILD (default build/fuzz, configured with the fuzz preset and built
# here); the test command points it at build/asan, which already holds the targets. The seeds of
# fuzz/corpus/<tinta>/ are read; what a run finds is kept in <build>/fuzz-corpus/<tinta>/ for the
# next run.
set -euo pipefail
cd "$(dirname "$0")/.."
secunde="${1:-60}"
shift || true
build="${FUZZ_BUILD:-build/fuzz}"

if [[ -z "${FUZZ_BUILD:-}" ]]; then
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz --target fuzz_toate
fi

tinte=("$@")
if ((${#tinte[@]} == 0)); then
  for f in fuzz/fuzz_*.cpp; do tinte+=("$(basename "$f" .cpp)"); done
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0"
# Suppressions match function names: the reports must be symbolized.
if [[ -x /usr/lib/llvm-16/bin/llvm-symbolizer ]]; then
  export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-16/bin/llvm-symbolizer
fi
mkdir -p "$build/fuzz-gasite" "$build/fuzz-jurnal"

ruleaza() {
  local t="$1" nume="${1#fuzz_}"
  local corpus="$build/fuzz-corpus/$nume" jurnal="$build/fuzz-jurnal/$nume.log"
  local optiuni=(-max_total_time="$secunde" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1
    -artifact_prefix="$build/fuzz-gasite/$nume-")
  [[ -f "fuzz/$nume.dict" ]] && optiuni+=(-dict="fuzz/$nume.dict")
  # OpenSSL's leak (fuzz/lsan.supp) is recognised only through OpenSSL's own frames.
  local asan="$ASAN_OPTIONS"
  [[ "$nume" == semnatura_pe ]] && asan+=":fast_unwind_on_malloc=0"
  mkdir -p "$corpus"
  if ASAN_OPTIONS="$asan" "$build/fuzz/$t" "${optiuni[@]}" "$corpus" "fuzz/corpus/$nume" \
    >"$jurnal" 2>&1; then
    local exec pesec
    exec=$(sed -n 's/^stat::number_of_executed_units: *//p' "$jurnal")
    pesec=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$jurnal")
    echo "[fuzz] $nume: ${exec:-?} executions, ${pesec:-?}/s, ${secunde}s, nothing found"
  else
    echo "[fuzz] $nume: FOUND A FAULT (log $jurnal, input in $build/fuzz-gasite/)"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$jurnal" | head -n 5 || true
    return 1
  fi
}

esecuri=0
pornite=0
for t in "${tinte[@]}"; do
  if ((pornite >= 2)); then
    wait -n || esecuri=$((esecuri + 1))
    pornite=$((pornite - 1))
  fi
  ruleaza "$t" &
  pornite=$((pornite + 1))
done
while ((pornite > 0)); do
  wait -n || esecuri=$((esecuri + 1))
  pornite=$((pornite - 1))
done
if ((esecuri > 0)); then
  echo "[fuzz] $esecuri target(s) found a fault"
  exit 1
fi
