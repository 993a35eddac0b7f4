#!/usr/bin/env bash
# Regenerates the opening book data/avaukset.rnd from the ECO lines of
# pgn-extract, judging every move with stockfish (a few minutes on 16 cores).
# Extra arguments go to morvelin-make-book (--depth, --max-loss, --jobs).
set -euo pipefail
cd "$(dirname "$0")/.."
for needed in /usr/share/pgn-extract/eco.pgn /usr/games/stockfish; do
  if [[ ! -e $needed ]]; then
    echo "missing $needed: apt-get install pgn-extract stockfish" >&2
    exit 1
  fi
done
cmake -S . -B build-book -DCMAKE_BUILD_TYPE=Release -DMORVELIN_TESTS=OFF -DMORVELIN_WINDOW=OFF >/dev/null
cmake --build build-book -j"$(nproc)" --target morvelin-make-book
time build-book/morvelin-make-book --eco /usr/share/pgn-extract/eco.pgn \
  --engine /usr/games/stockfish --output data/avaukset.rnd "$@" 2> >(grep -v '^dropped ' >&2)
