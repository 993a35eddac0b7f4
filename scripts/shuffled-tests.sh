#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every test binary of a build directory (default build/) as one
# process, its tests in a random order and three times over, the binaries
# side by side: a test must pass whatever ran before it in the same process.
# Prints the order's seed, and the log of each binary that fails; a failing
# order is repeated with --gtest_shuffle --gtest_random_seed=SEED.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seed=${MORVELIN_SHUFFLE_SEED:-$((RANDOM % 9999 + 1))}
echo "seed $seed"
pids=()
names=()
for binary in "$build"/test_*; do
  [[ -f $binary && -x $binary ]] || continue
  name=$(basename "$binary")
  (cd "$build" && "./$name" --gtest_shuffle --gtest_random_seed="$seed" --gtest_repeat=3 \
    --gtest_brief=1 >"$name.shuffled.log" 2>&1) &
  pids+=($!)
  names+=("$name")
done
failed=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "${names[$i]}: passed"
  else
    echo "${names[$i]}: FAILED"
    cat "$build/${names[$i]}.shuffled.log"
    failed=1
  fi
done
exit "$failed"
