#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Reads PGN files with two readers we did not write: Debian's pgn-extract,
# which must report nothing at all, and chess.js, which prints one line per
# game (see replay.mjs). Usage: check.sh DIR FILE...: chess.js is installed
# from the lock file into DIR (in the build directory, not in the sources)
# on first use, and replay.mjs runs from there so that node finds it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
readers=$1
shift
export PATH=$PATH:/usr/games
# The marker, the checksum of the lock file and the reader, is written only
# once npm ci has finished, so that no test reads a half-installed package
# while another installs it, and a changed lock file or reader installs again.
mkdir -p "$readers"
installed=$readers/node_modules/.installed-from-lock
wanted=$(cat "$here/package-lock.json" "$here/replay.mjs" | sha256sum | cut -d' ' -f1)
if [[ $(cat "$installed" 2>/dev/null) != "$wanted" ]]; then
  exec 9>"$readers/.install.lock"
  flock 9
  if [[ $(cat "$installed" 2>/dev/null) != "$wanted" ]]; then
    cp "$here/package.json" "$here/package-lock.json" "$here/replay.mjs" "$readers"/
    (cd "$readers" && npm ci --silent --no-audit --no-fund >/dev/null)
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
node "$readers/replay.mjs" "$@"
