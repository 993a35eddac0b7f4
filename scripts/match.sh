#!/usr/bin/env bash
# Plays morvelin-uci against one of Debian's engines and prints the score and
# the Elo difference with its error (see scripts/match/match.js), e.g.
#
#   scripts/match.sh --a morvelin --b fairymax --games 100 --tc 10+0.1 --concurrency 5
#
# Engines: morvelin, morvelin:THREADS, morvelin-polyglot, fairymax, phalanx, stockfish:ELO.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh measure
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMORVELIN_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target morvelin-uci >/dev/null
# chess.js, the arbiter, from the lock file.
[[ -d scripts/match/node_modules/chess.js ]] ||
    (cd scripts/match && npm ci --no-audit --no-fund --loglevel=error)
exec node scripts/match/match.js "$@"
