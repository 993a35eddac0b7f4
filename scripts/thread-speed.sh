#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The search on several threads against one thread: morvelin-bench --depth D
# --threads N for each N, in interleaved rounds, and for each N the median
# of its times over the one-thread time of the same round. The moves, scores
# and node counts must be the same for every N; the script stops when they
# are not.
#
#   scripts/thread-speed.sh [depth [rounds [threads...]]]
#
# Defaults: depth 20, 7 rounds, threads 2 4 8. The figure is only meaningful
# on cores nothing else is using. BUILD_DIR (default build-bench) is
# configured and built here.
set -euo pipefail
cd "$(dirname "$0")/.."
depth=${1:-20}
rounds=${2:-7}
shift $(($# > 2 ? 2 : $#))
counts=("$@")
((${#counts[@]})) || counts=(2 4 8)
build=${BUILD_DIR:-build-bench}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMORVELIN_WINDOW=OFF -DMORVELIN_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target morvelin-bench >/dev/null
bench="$build/morvelin-bench"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# The per-position lines without their times, and the total seconds.
moves() { sed -n '/^Depth:/q;p' "$1" | awk '{print $1, $2, $4, $6}'; }
seconds() { awk '/^Seconds:/ {print $2}' "$1"; }

echo "cores $(nproc), load $(cut -d' ' -f1-3 /proc/loadavg)"
for ((round = 1; round <= rounds; ++round)); do
  "$bench" --depth "$depth" --threads 1 >"$out/1"
  line="round $round: 1 thread $(seconds "$out/1") s"
  for n in "${counts[@]}"; do
    "$bench" --depth "$depth" --threads "$n" >"$out/$n"
    if ! diff <(moves "$out/1") <(moves "$out/$n") >/dev/null; then
      echo "$n threads: other moves, scores or node counts than one thread" >&2
      diff <(moves "$out/1") <(moves "$out/$n") >&2 || true
      exit 1
    fi
    ratio=$(awk -v a="$(seconds "$out/$n")" -v b="$(seconds "$out/1")" 'BEGIN {printf "%.3f", a / b}')
    echo "$n $ratio" >>"$out/ratios"
    line+=", $n threads $(seconds "$out/$n") s ($ratio)"
  done
  echo "$line"
done
for n in "${counts[@]}"; do
  awk -v n="$n" '$1 == n {print $2}' "$out/ratios" | sort -n |
    awk -v n="$n" '{r[NR] = $1} END {printf "%d threads: median %.3f of the one-thread time (%.3f to %.3f)\n", n, r[int((NR + 1) / 2)], r[1], r[NR]}'
  grep -E "^(Nodes thrown away|Candidates searched again)" "$out/$n" | sed "s/^/  $n threads, last round: /"
done
echo "load after $(cut -d' ' -f1-3 /proc/loadavg)"
