#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Plays morvelin-uci against another engine and prints the score and the
# Elo difference with its error (see scripts/match/match.js), e.g.
#
#   scripts/match.sh --a morvelin --b stockfish:1500 --games 100 --tc 10+0.1 \
#       --concurrency 4 --openings scripts/match/openings-eco.txt
#
# Engines: morvelin, morvelin:THREADS, morvelin:PATH, morvelin@REVISION (that
# revision of this repository, built in build-match/), morvelin-polyglot,
# fairymax, phalanx, stockfish:ELO.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh measure
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMORVELIN_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target morvelin-uci >/dev/null
# chess.js, the arbiter, from the lock file.
[[ -d scripts/match/node_modules/chess.js ]] ||
    (cd scripts/match && npm ci --no-audit --no-fund --loglevel=error)
# An older engine: its sources from git, its own release build.
args=()
for arg in "$@"; do
    if [[ $arg =~ ^morvelin@(.+)$ ]]; then
        revision=$(git rev-parse --short "${BASH_REMATCH[1]}^{commit}")
        source_dir=build-match/$revision
        if [[ ! -x $source_dir/build/morvelin-uci ]]; then
            rm -rf "$source_dir"
            mkdir -p "$source_dir"
            git archive "$revision" | tar -x -C "$source_dir"
            cmake -S "$source_dir" -B "$source_dir/build" -DCMAKE_BUILD_TYPE=Release \
                -DMORVELIN_TESTS=OFF -DMORVELIN_WINDOW=OFF >/dev/null
            cmake --build "$source_dir/build" -j"$(nproc)" --target morvelin-uci >/dev/null
        fi
        arg=morvelin:$source_dir/build/morvelin-uci
    fi
    args+=("$arg")
done
exec node scripts/match/match.js "${args[@]}"
