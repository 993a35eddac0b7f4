#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every fuzz target at once, one process per target on its own core,
# for the given number of seconds (default 600). The corpora grow in a
# directory outside the repository (MORVELIN_FUZZ_DIR, default
# ~/.cache/morvelin-fuzz), seeded from tests/fuzz/seeds; a crashing input
# is kept in its artifacts directory. Prints each target's executions,
# executions a second, coverage and crashes.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
[[ $seconds =~ ^[0-9]+$ ]] || { echo "usage: scripts/fuzz.sh [seconds]" >&2; exit 2; }
work=${MORVELIN_FUZZ_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/morvelin-fuzz}
build="build-fuzz"

# The preset's build directory.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)" >/dev/null

mkdir -p "$work/artifacts"
targets=()
for fuzzer in "$build"/fuzz_*; do
  [[ -x $fuzzer ]] || continue
  name=$(basename "$fuzzer")
  targets+=("$name")
  mkdir -p "$work/corpus-$name"
  seeds="tests/fuzz/seeds/${name#fuzz_}"
  if [[ -d $seeds ]]; then cp -nL "$seeds"/* "$work/corpus-$name"/ 2>/dev/null || true; fi
done

for name in "${targets[@]}"; do
  # -timeout: an input that runs for seconds is a fault (a hang) too.
  "$build/$name" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/$name-" "$work/corpus-$name" >"$work/$name.log" 2>&1 &
done
status=0
wait || status=$?

printf '%-24s %14s %10s %8s %8s\n' target executions exec/s coverage crashes
for name in "${targets[@]}"; do
  log="$work/$name.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  crashes=$(find "$work/artifacts" -name "$name-*" | wc -l)
  printf '%-24s %14s %10s %8s %8s\n' "$name" "${runs:-?}" "${rate:-?}" "${coverage:-?}" "$crashes"
  [[ $crashes -eq 0 ]] || status=1
done
exit "$status"
