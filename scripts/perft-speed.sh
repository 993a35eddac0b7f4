#!/usr/bin/env bash
# Compares the speed of our perft with Stockfish's on the same machine in the
# same run, both on one core: perft 6 of the initial position and perft 5 of
# Kiwipete. Stockfish's time is taken from its answer to "go perft" alone
# (start-up and network loading excluded); ours is the tool's own figure.
#
#   scripts/perft-speed.sh [path/to/morvelin-perft]
set -euo pipefail
cd "$(dirname "$0")/.."
perft=${1:-build/morvelin-perft}
stockfish=$(command -v stockfish || echo /usr/games/stockfish)
[[ -x $perft ]] || { echo "no $perft; build the morvelin-perft target first" >&2; exit 1; }
[[ -x $stockfish ]] || { echo "stockfish not found (apt-get install stockfish)" >&2; exit 1; }
# Both run pinned to the same core when taskset is there.
pin=()
if command -v taskset >/dev/null; then pin=(taskset -c "${PERFT_CORE:-0}"); fi

now() { date +%s.%N; }

stockfish_speed() { # fen depth -> "nodes seconds"
    local fen=$1 depth=$2 line start nodes=""
    coproc SF { "${pin[@]}" "$stockfish"; }
    printf 'uci\nsetoption name Threads value 1\nposition fen %s\nisready\n' "$fen" >&"${SF[1]}"
    while read -r line <&"${SF[0]}"; do [[ $line == readyok* ]] && break; done
    start=$(now)
    printf 'go perft %s\n' "$depth" >&"${SF[1]}"
    while read -r line <&"${SF[0]}"; do
        if [[ $line == "Nodes searched:"* ]]; then nodes=${line##* }; break; fi
    done
    local stop
    stop=$(now)
    printf 'quit\n' >&"${SF[1]}"
    wait "$SF_PID" 2>/dev/null || true
    echo "$nodes $(awk -v a="$start" -v b="$stop" 'BEGIN { printf "%.6f", b - a }')"
}

ours_speed() { # fen depth -> "nodes seconds"
    local out
    out=$("${pin[@]}" "$perft" "$1" "$2")
    echo "$(awk '/^Nodes searched:/ {print $3}' <<<"$out") $(awk '/^Seconds:/ {print $2}' <<<"$out")"
}

compare() { # name fen depth
    local name=$1 fen=$2 depth=$3 sf ours
    sf=($(stockfish_speed "$fen" "$depth"))
    ours=($(ours_speed "$fen" "$depth"))
    awk -v name="$name" -v d="$depth" -v sn="${sf[0]}" -v st="${sf[1]}" -v on="${ours[0]}" \
        -v ot="${ours[1]}" 'BEGIN {
            ss = sn / st; os = on / ot;
            printf "%s perft %d\n", name, d;
            printf "  stockfish: %d nodes in %.3f s = %.1f M nodes/s\n", sn, st, ss / 1e6;
            printf "  morvelin:  %d nodes in %.3f s = %.1f M nodes/s\n", on, ot, os / 1e6;
            printf "  ratio:     %.3f\n", os / ss;
        }'
}

compare "initial position" "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1" 6
# Our count differs from Stockfish's here: we make a promotion once, not four times.
compare "Kiwipete" "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1" 5
