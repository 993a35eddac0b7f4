#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Regenerates the opening book data/avaukset.rnd from the ECO lines of
# pgn-extract. Every move of every line is judged by stockfish from the
# position before it, at depth 20, and a line ends before its first move that
# loses more than 30 centipawns against the best move. Six engines run at
# once, niced, one thread each. Every search is kept in a cache outside the
# repo (MORVELIN_BOOK_CACHE, by default ~/.cache/morvelin/book-cache), so a
# second run takes seconds; the first about 20 minutes.
# Extra arguments go to morvelin-make-book (--depth, --max-loss, --jobs).
set -euo pipefail
cd "$(dirname "$0")/.."
for needed in /usr/share/pgn-extract/eco.pgn /usr/games/stockfish; do
  if [[ ! -e $needed ]]; then
    echo "missing $needed: apt-get install pgn-extract stockfish" >&2
    exit 1
  fi
done
cache=${MORVELIN_BOOK_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/morvelin/book-cache}
mkdir -p "$(dirname "$cache")"
cmake -S . -B build-book -DCMAKE_BUILD_TYPE=Release -DMORVELIN_TESTS=OFF -DMORVELIN_WINDOW=OFF >/dev/null
cmake --build build-book -j6 --target morvelin-make-book
# The lines cut and why go to build-book/make-book.log only.
time nice -n 10 build-book/morvelin-make-book --eco /usr/share/pgn-extract/eco.pgn \
  --engine /usr/games/stockfish --output data/avaukset.rnd --cache "$cache" \
  --depth 20 --max-loss 30 --jobs 6 "$@" \
  2> >(tee build-book/make-book.log | grep -v '^cut ' >&2)
