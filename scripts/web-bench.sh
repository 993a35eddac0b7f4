#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The web build's search against the native one: morvelin-bench's
# fixed-depth search of the bench positions, built both ways (the web one
# with the page's backend and code generation, run in Node), in turns, and
# the ratio of the median speeds. Both must print the same fingerprint.
#
#   scripts/web-bench.sh [ROUNDS]    (default 7)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-7}
scripts/install-deps.sh
export NODE_PATH=/usr/share/nodejs
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target morvelin-bench >/dev/null
emcmake cmake -S . -B build-web-cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web-cmake -j"$(nproc)" --target morvelin-bench >/dev/null
# Node before 21 cannot load the generated code's files through its fetch.
run_web() { (cd build-web-cmake && node --no-experimental-fetch morvelin-bench.js); }
run_native() { build/morvelin-bench; }
field() { sed -n "s/^$1: //p"; }
native=() web=()
for ((i = 0; i < rounds; i++)); do
  for kind in native web; do
    out=$("run_$kind")
    nodes=$(field "Nodes searched" <<<"$out")
    speed=$(field "Nodes\/second" <<<"$out")
    [[ $nodes == 7231354 ]] || { echo "$kind: Nodes searched: $nodes" >&2; exit 1; }
    if [[ $kind == native ]]; then native+=("$speed"); else web+=("$speed"); fi
  done
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
n=$(median "${native[@]}")
w=$(median "${web[@]}")
echo "Nodes searched: 7231354 (both)"
echo "native: $n nodes/s (median of $rounds)"
echo "web:    $w nodes/s (median of $rounds)"
awk -v w="$w" -v n="$n" 'BEGIN {printf "ratio:  %.2f\n", w / n}'
