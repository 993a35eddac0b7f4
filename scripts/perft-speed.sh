#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Compares the speed of our perft with Stockfish's on the same machine in the
# same run, both pinned to one core, in interleaved rounds (each round runs
# every position with both programs, one right after the other), on the
# usual published positions. Stockfish's time is taken from its answer to
# "go perft" alone (start-up and network loading excluded); ours is the
# tool's own figure. Positions 4 and 5 are reported only: our count makes a
# promotion once, so the two programs count trees of different sizes there.
#
#   scripts/perft-speed.sh [path/to/morvelin-perft] [rounds]
#
# PERFT_CORE chooses the core (default 0).
set -euo pipefail
cd "$(dirname "$0")/.."
perft=${1:-build/morvelin-perft}
rounds=${2:-7}
stockfish=$(command -v stockfish || echo /usr/games/stockfish)
[[ -x $perft ]] || { echo "no $perft; build the morvelin-perft target first" >&2; exit 1; }
[[ -x $stockfish ]] || { echo "stockfish not found (apt-get install stockfish)" >&2; exit 1; }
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

names=("initial position" "Kiwipete" "position 3" "position 6" "position 4 (not judged)"
    "position 5 (not judged)")
fens=("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10"
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1"
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8")
depths=(6 5 7 5 5 5)

# One line per measurement: position index, program, nodes, seconds.
results=$(mktemp)
trap 'rm -f "$results"' EXIT
for ((round = 1; round <= rounds; ++round)); do
    for i in "${!names[@]}"; do
        # The order within a pair alternates from round to round.
        if ((round % 2)); then order=(stockfish ours); else order=(ours stockfish); fi
        for program in "${order[@]}"; do
            read -r nodes seconds < <("${program}_speed" "${fens[$i]}" "${depths[$i]}")
            echo "$i $program $nodes $seconds" >>"$results"
            printf 'round %d, %s perft %d, %s: %s nodes in %s s\n' "$round" "${names[$i]}" \
                "${depths[$i]}" "$program" "$nodes" "$seconds"
        done
    done
done

echo
for i in "${!names[@]}"; do
    awk -v i="$i" -v name="${names[$i]}" -v d="${depths[$i]}" '
        function sort(a, n,   j, k, t) {
            for (j = 2; j <= n; ++j)
                for (k = j; k > 1 && a[k - 1] > a[k]; --k) { t = a[k]; a[k] = a[k - 1]; a[k - 1] = t }
        }
        function median(a, n) { return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
        $1 == i && $2 == "stockfish" { sn = $3; s[++ns] = $3 / $4 / 1e6 }
        $1 == i && $2 == "ours" { on = $3; o[++no] = $3 / $4 / 1e6 }
        END {
            # Each round pairs one run of either program.
            for (j = 1; j <= ns; ++j) r[j] = o[j] / s[j];
            sort(s, ns); sort(o, no); sort(r, ns);
            printf "%s perft %d (%d rounds)\n", name, d, ns;
            printf "  stockfish: %d nodes, %.1f-%.1f M nodes/s, median %.1f\n", sn, s[1], s[ns], median(s, ns);
            printf "  morvelin:  %d nodes, %.1f-%.1f M nodes/s, median %.1f\n", on, o[1], o[no], median(o, no);
            printf "  ratio:     %.2f-%.2f, median %.2f\n", r[1], r[ns], median(r, ns);
        }' "$results"
done
