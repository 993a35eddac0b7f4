#!/usr/bin/env bash
# Reads PGN files with two readers we did not write: Debian's pgn-extract,
# which must report nothing at all, and chess.js, which prints one line per
# game (see replay.mjs). chess.js is installed here from the lock file on
# first use.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export PATH=$PATH:/usr/games
if [[ ! -f $here/node_modules/chess.js/package.json ]]; then
  # The tests run side by side; one of them installs.
  exec 9>"$here/.install.lock"
  flock 9
  [[ -f $here/node_modules/chess.js/package.json ]] ||
    (cd "$here" && npm ci --silent --no-audit --no-fund >/dev/null)
  flock -u 9
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for file in "$@"; do
  pgn-extract -s -r -l "$log" "$file" >/dev/null
  if [[ -s $log ]]; then break; fi
done
if [[ -s $log ]]; then
  echo "pgn-extract:" >&2
  cat "$log" >&2
  exit 1
fi
node "$here/replay.mjs" "$@"
