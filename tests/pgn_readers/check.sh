#!/usr/bin/env bash
# Reads PGN files with two readers we did not write: Debian's pgn-extract,
# which must report nothing at all, and chess.js, which prints one line per
# game (see replay.mjs). chess.js is installed here from the lock file on
# first use.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export PATH=$PATH:/usr/games
# The marker, the lock file's checksum, is written only once npm ci has
# finished, so that no test reads a half-installed package while another
# installs it, and a changed lock file installs again.
installed=$here/node_modules/.installed-from-lock
wanted=$(sha256sum "$here/package-lock.json" | cut -d' ' -f1)
if [[ $(cat "$installed" 2>/dev/null) != "$wanted" ]]; then
  exec 9>"$here/.install.lock"
  flock 9
  if [[ $(cat "$installed" 2>/dev/null) != "$wanted" ]]; then
    (cd "$here" && npm ci --silent --no-audit --no-fund >/dev/null)
    echo "$wanted" >"$installed"
  fi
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
