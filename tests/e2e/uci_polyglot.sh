#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# morvelin-uci in a real client: under polyglot, the UCI-to-xboard adapter,
# a game against Fairy-Max (an xboard engine) from each side, played to its
# end with every move checked by an independent rules library (chess.js) and
# no protocol error, illegal move, crash or time loss on either side.
# Usage: uci_polyglot.sh path/to/morvelin (morvelin-uci is built beside it).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
uci="$(cd "$(dirname "$1")" && pwd)/morvelin-uci"
[[ -x $uci ]] || { echo "FAIL: $uci is not built" >&2; exit 1; }
[[ -d $here/../../scripts/match/node_modules/chess.js ]] ||
    (cd "$here/../../scripts/match" && npm ci --no-audit --no-fund --loglevel=error)
out=$(mktemp)
trap 'rm -f "$out"' EXIT
if ! MORVELIN_UCI=$uci node "$here/../../scripts/match/match.js" --a morvelin-polyglot --b fairymax \
    --games 2 --tc 10+0.1 --concurrency 2 --strict yes >"$out" 2>&1; then
    cat "$out" >&2
    echo "FAIL: the games under polyglot did not end cleanly" >&2
    exit 1
fi
cat "$out"
grep -q "^Faults (illegal move, crash, silence, time loss): 0 by MORVELIN (polyglot), 0 by the opponent$" "$out" ||
    { echo "FAIL: a fault in the games under polyglot" >&2; exit 1; }
echo "PASS: two games under polyglot against Fairy-Max"
