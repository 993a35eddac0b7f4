#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Search speed in the same run: morvelin-bench's fixed-depth search of its
# bench positions, then Debian's fairymax (xboard protocol, "post", fixed
# depth) on the same positions. Prints both node counts and nodes per second.
#
#   scripts/search-speed.sh [our-depth [fairymax-depth]]
#
# Our depth counts four units per ply (16 = five plies); fairymax counts
# plies. The node counts of two different engines are not comparable, only
# their speed is. BUILD_DIR (default build-bench) is configured and built
# here.
set -euo pipefail
cd "$(dirname "$0")/.."
our_depth=${1:-16}
fairymax_depth=${2:-7}
build=${BUILD_DIR:-build-bench}
fairymax=${FAIRYMAX:-/usr/games/fairymax}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMORVELIN_WINDOW=OFF -DMORVELIN_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target morvelin-bench >/dev/null
bench="$build/morvelin-bench"

echo "== morvelin-bench --depth $our_depth"
"$bench" --depth "$our_depth"

if [[ ! -x $fairymax ]]; then
  echo "fairymax not found at $fairymax (apt-get install fairymax)" >&2
  exit 1
fi
echo
echo "== fairymax sd $fairymax_depth on the same positions"
driver=$(mktemp)
trap 'rm -f "$driver"' EXIT
cat >"$driver" <<'EOF'
import re, subprocess, sys, time

engine, depth = sys.argv[1], sys.argv[2]
fens = [line.strip() for line in sys.stdin if line.strip()]
proc = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                        stderr=subprocess.DEVNULL, text=True, bufsize=1)

def send(text):
    proc.stdin.write(text + "\n")
    proc.stdin.flush()

def read_until(pattern):
    lines = []
    while True:
        line = proc.stdout.readline()
        if not line:
            raise SystemExit("fairymax ended early")
        lines.append(line)
        if re.match(pattern, line):
            return lines

# Fairy-Max has no setboard; positions go in through edit mode, which keeps
# the side to move (a dummy first move hands it to black) and grants castling
# when king and rook stand at home, as in every bench position.
def edit_commands(fen):
    placement, side = fen.split()[:2]
    commands = ["new", "force"]
    if side == "b":
        commands.append("a2a3")
    commands += ["edit", "#"]
    white, black = [], []
    for rank_index, rank in enumerate(placement.split("/")):
        file = 0
        for c in rank:
            if c.isdigit():
                file += int(c)
                continue
            square = "abcdefgh"[file] + str(8 - rank_index)
            (white if c.isupper() else black).append(c.upper() + square)
            file += 1
    return commands + white + ["c"] + black + ["."]

# Fairy-Max posts a line (depth, score, centiseconds, nodes, pv) when the
# best move changes and not when it finishes, so the nodes of its last
# stretch are never reported. Its speed is therefore taken from its last post
# line, nodes over the time printed beside them; lines that show less than a
# tenth of a second are too coarse and left out.
send("xboard")
send("protover 2")
send("ping 1")
read_until(r"pong 1")
total_nodes = 0
total_seconds = 0.0
posted_nodes = 0
posted_seconds = 0.0
for fen in fens:
    for command in edit_commands(fen):
        send(command)
    send("post")
    send("sd " + depth)
    send("ping 2")
    read_until(r"pong 2")
    start = time.perf_counter()
    send("go")
    lines = read_until(r"move \S+")
    seconds = time.perf_counter() - start
    nodes = 0
    centiseconds = 0
    for line in lines:
        fields = line.split()
        if len(fields) >= 4 and all(re.fullmatch(r"-?\d+", f) for f in fields[:4]):
            centiseconds, nodes = int(fields[2]), int(fields[3])
    total_nodes += nodes
    total_seconds += seconds
    if centiseconds >= 10:
        posted_nodes += nodes
        posted_seconds += centiseconds / 100.0
    print("%-72s posted nodes %10d at %6.2f s, search %7.3f s"
          % (fen[:72], nodes, centiseconds / 100.0, seconds))
    send("force")
send("quit")
print("Nodes posted: %d" % total_nodes)
print("Seconds searched: %.3f" % total_seconds)
print("Nodes/second: %.0f" % (posted_nodes / posted_seconds if posted_seconds else 0))
EOF
"$bench" --fen | python3 "$driver" "$fairymax" "$fairymax_depth"
