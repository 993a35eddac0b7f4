#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Mate-solver speed in the same run: morvelin-bench --mate (the solver in
# mate-solver mode, time to the first mating move) on published mate-in-two
# and mate-in-three problems, then Debian's stockfish with "go mate N" on the
# same positions (time from "go" to "bestmove").
#
#   scripts/mate-speed.sh
#
# BUILD_DIR (default build-bench) is configured and built here.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-bench}
stockfish=${STOCKFISH:-/usr/games/stockfish}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMORVELIN_WINDOW=OFF -DMORVELIN_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target morvelin-bench >/dev/null
bench="$build/morvelin-bench"

echo "== morvelin-bench --mate"
"$bench" --mate

if [[ ! -x $stockfish ]]; then
  echo "stockfish not found at $stockfish (apt-get install stockfish)" >&2
  exit 1
fi
echo
echo "== stockfish go mate N on the same positions (one thread)"
driver=$(mktemp)
trap 'rm -f "$driver"' EXIT
cat >"$driver" <<'EOF'
import subprocess, sys, time

engine = sys.argv[1]
problems = [line.strip().rsplit(";", 1) for line in sys.stdin if line.strip()]
proc = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                        stderr=subprocess.DEVNULL, text=True, bufsize=1)

def send(text):
    proc.stdin.write(text + "\n")
    proc.stdin.flush()

def read_until(prefix):
    lines = []
    while True:
        line = proc.stdout.readline()
        if not line:
            raise SystemExit("stockfish ended early")
        lines.append(line)
        if line.startswith(prefix):
            return lines

send("uci")
read_until("uciok")
send("setoption name Threads value 1")
total = 0.0
for fen, moves in problems:
    send("ucinewgame")
    send("position fen " + fen)
    send("isready")
    read_until("readyok")
    start = time.perf_counter()
    send("go mate " + moves)
    lines = read_until("bestmove")
    seconds = time.perf_counter() - start
    total += seconds
    score = "?"
    for line in lines:
        if " score " in line:
            score = " ".join(line.split(" score ")[1].split()[:2])
    print("%-66s mate in %s  %-12s %-10s %9.4f s"
          % (fen[:66], moves, lines[-1].split()[1], score, seconds))
send("quit")
print("Mate seconds: %.4f" % total)
EOF
"$bench" --mate --fen | python3 "$driver" "$stockfish"
