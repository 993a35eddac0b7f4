#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what playing needs, builds the game and starts it in game/, its
# working directory, where it keeps lastgame.txt and tilanne.bin and reads
# the opening book. One line tells of each step; --verbose (first) shows
# the package manager's and the build's own output instead. Every other
# argument goes to the game.
#
#   scripts/play.sh [--verbose]
set -euo pipefail
cd "$(dirname "$0")/.."
verbose=0
if [[ ${1:-} == --verbose ]]; then
  verbose=1
  shift
fi
mkdir -p build
log=build/play.log
: >"$log"

# Runs a step with its output in the log, which is shown when it fails.
step() {
  local what=$1
  shift
  if ((verbose)); then
    echo "== $what"
    "$@"
    return
  fi
  echo "$what..."
  if ! "$@" >>"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "play.sh: $what failed; the whole log is in $log" >&2
    exit 1
  fi
}

step "Installing the packages the game needs (if any are missing)" scripts/install-deps.sh player
# The profile-guided build where the compiler can make one (cmake/pgo.cmake).
step "Configuring the build" cmake --preset pgo
step "Building the game (a few minutes the first time)" cmake --build --preset pgo -j"$(nproc)" \
  --target morvelin
mkdir -p game
cp data/avaukset.rnd game/avaukset.rnd
echo "Starting the game"
cd game
exec ../build/morvelin "$@"
