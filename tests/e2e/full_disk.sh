#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The game's directory on a small file system: games.pgn is appended to in
# place, so a file larger than the free space still takes the next game;
# with the disk full, the append fails with error 61, games.pgn is cut back
# to its old length and the game stays saved and resumable, and once there
# is room again the next start goes on with it and keeps it.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh" "$1"

dir=$e2e_game_dir
record=$dir/lastgame.txt
word_at() { od -An -t d2 -j "$2" -N 2 "$1" | tr -d ' '; }
full_disk_cleanup() {
    local status=$?
    [[ -n $game_pid ]] && e2e_stop "$game_pid"
    game_pid=
    mountpoint -q "$dir" && umount "$dir"
    (exit "$status")
    e2e_cleanup
}
trap full_disk_cleanup EXIT

mkdir -p "$dir"
if ! mount -t tmpfs -o size=1m,mode=0755 tmpfs "$dir" 2>/dev/null; then
    e2e_log "skipped: a tmpfs cannot be mounted here (not root, or no mount allowed)"
    exit 0
fi
# Games of our own making, about 600 KB of them: more than the free space.
game=$(printf '%s\n' '[Event "Casual game"]' '[Site "?"]' '[Date "2026.01.02"]' '[Round "-"]' \
    '[White "Player"]' '[Black "MORVELIN v:6.8"]' '[Result "*"]' '[PlyCount "1"]' '' '1. e4 *' '')
for ((i = 0; i < 4000; i++)); do printf '%s\n' "$game"; done >"$dir/games.pgn"
kept_size=$(stat -c %s "$dir/games.pgn")

start_xvfb
start_game
play_first_move_pair "$record"
send_keys Home Home
new_game() { ! grep -q '^  PLAYER:' "$record"; }
for ((i = 0; i < 50; i++)); do new_game && break; sleep 0.2; done
new_game || fail "Home Home did not start a new game"
sleep 0.5
(($(stat -c %s "$dir/games.pgn") > kept_size)) || fail "games.pgn larger than the free space did not take the game"
grep -q '^1\. e4 [a-h1-8NBRQKx+#O-]* \*$\|^1\. e4 [^*]*\*$' <(tail -n 2 "$dir/games.pgn") ||
    fail "the game kept is not at the end of games.pgn: $(tail -n 3 "$dir/games.pgn")"
# Blank lines up to 50 bytes short of a page, so that the next append gets
# 50 bytes in before it runs out of room.
size=$(stat -c %s "$dir/games.pgn")
pad=$(((4096 - size % 4096 + 4096 - 50) % 4096))
head -c "$pad" /dev/zero | tr '\0' '\n' >>"$dir/games.pgn"
kept_size=$(stat -c %s "$dir/games.pgn")
cp "$dir/games.pgn" "$e2e_tmp/games.before"

# The second game: a move pair, then the disk filled up but for one page,
# which the append's journal takes; the append itself runs out of room.
send_keys Down Return Up Up Return
wait_for_line 10 "$record" '^  PLAYER:' || fail "the second game's move was not recorded"
wait_for_line 120 "$record" '^COMPUTER:' || fail "the computer did not reply in the second game"
sleep 0.5
head -c 4096 /dev/zero >"$dir/spare"
dd if=/dev/zero of="$dir/filler" bs=4096 status=none 2>/dev/null || true
rm "$dir/spare"
send_final_keys Home Home
sleep 2
send_final_keys space
wait_game_exit 30
((game_status == 0)) || fail "the full disk ended the game with status $game_status"
grep -q "Error nro: 61" "$e2e_tmp/game.$e2e_run.out" || fail "no error 61 for the full disk"
cmp -s "$dir/games.pgn" "$e2e_tmp/games.before" || fail "the failed append left games.pgn changed"
[[ $(word_at "$dir/tilanne.bin" 6) == 1 ]] || fail "the game is not saved as resumable"
[[ $(word_at "$dir/tilanne.bin" 172) == 2 ]] || fail "the saved game does not hold its move pair"
cp "$dir/lastgame.pgn" "$e2e_tmp/last.pgn"
leftovers=$(find "$dir" -name '.*' -type f ! -name .morvelin.lock)
[[ -z $leftovers ]] || fail "files left behind: $leftovers"

# Room again: the next start resumes the game and Home Home keeps it.
rm "$dir/filler"
start_game
wait_for_screen 20 title_visible || fail "the title screen did not appear again"
send_keys space
wait_for_line 10 "$record" '^CONTINUE:' || fail "the game was not resumed"
cmp -s "$dir/lastgame.pgn" "$e2e_tmp/last.pgn" || fail "lastgame.pgn changed at the resume"
send_keys Home Home
sleep 1
kill -TERM "$game_pid"
wait_game_exit 30
((game_status == 0)) || fail "the resumed game ended with status $game_status"
[[ $(head -c "$kept_size" "$dir/games.pgn" | cmp -s - "$e2e_tmp/games.before" && echo same) == same ]] ||
    fail "games.pgn lost what it held"
[[ $(tail -c +"$((kept_size + 1))" "$dir/games.pgn") == "$(cat "$e2e_tmp/last.pgn")" ]] ||
    fail "the resumed game was not appended whole"
e2e_log "passed"
