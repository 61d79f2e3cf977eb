#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS (default 6), all at
# once, each from a copy of its seed corpus in fuzz/corpus/<check>/ (what
# they find that is new stays in build/fuzz/corpus/, the repository's seeds
# are left as they are). A crash, a hang, a leak or a failed check fails the
# run; the input is in build/fuzz/artifacts/<check>/, to be kept as
# fuzz/corpus/<check>/regression-<what> with a test of its own.
#   scripts/fuzz.sh [SECONDS] [CHECK...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-6}
shift || true
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
checks=("$@")
if [ ${#checks[@]} -eq 0 ]; then
  for d in fuzz/corpus/*/; do checks+=("$(basename "$d")"); done
fi
out=build/fuzz/runs
mkdir -p "$out"
pids=()
for check in "${checks[@]}"; do
  corpus=build/fuzz/corpus/$check
  artifacts=build/fuzz/artifacts/$check
  mkdir -p "$corpus" "$artifacts"
  cp -n fuzz/corpus/"$check"/* "$corpus"/ 2>/dev/null || true
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    build/fuzz/fuzz/fuzz_"$check" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
    -max_len=4096 -print_final_stats=1 -artifact_prefix="$artifacts"/ "$corpus" \
    >"$out/$check.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!checks[@]}"; do
  check=${checks[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -m1 -oE 'stat::number_of_executed_units: *[0-9]+' "$out/$check.log" | grep -oE '[0-9]+$' || echo '?')
    printf 'fuzz %-22s %10s executions, clean\n' "$check" "$runs"
  else
    status=1
    echo "fuzz $check FAILED (build/fuzz/artifacts/$check/):"
    grep -E 'ERROR|check failed|SUMMARY|Test unit written' "$out/$check.log" | head -10 | sed 's/^/  /'
  fi
done
exit $status
