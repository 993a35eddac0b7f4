#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Closing the window while the computer thinks plays no move: the search is
# abandoned, nothing is recorded, and the game is saved with the computer to
# move, so that the next start goes on with the computer thinking. The
# computer is asked for a mate in nine from the initial position, a search
# that lasts far longer than the test.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh" "$1"

record=$e2e_game_dir/lastgame.txt
saved=$e2e_game_dir/tilanne.bin
word_at() { od -An -t d2 -j "$2" -N 2 "$1" | tr -d ' '; }
thinking() {
    local i
    for ((i = 0; i < 100; i++)); do
        [[ $(xdotool getwindowname "$game_window" 2>/dev/null) == *"is thinking"* ]] && return 0
        sleep 0.1
    done
    return 1
}
expect_saved_thinking() {
    (($(grep -c '^COMPUTER:' "$record") == 0)) || fail "$1: the computer's move was played and recorded"
    [[ $(word_at "$saved" 6) == 1 ]] || fail "$1: the game was not saved as resumable"
    [[ $(word_at "$saved" 154) == -1 ]] || fail "$1: the game was not saved with the computer to move"
    [[ $(word_at "$saved" 172) == 0 ]] || fail "$1: a move was counted"
    grep -q '^   BRAKE:' "$record" || fail "$1: no brake line"
}

start_xvfb
build_close_helper
start_game
wait_for_screen 20 title_visible || fail "the title screen did not appear"
send_keys space
wait_for_screen 10 board_visible || fail "the board did not appear"
send_keys Prior
sleep 0.5
send_keys Next 9
thinking || fail "the computer did not start thinking"
sleep 1
close_window
wait_game_exit 30
((game_status == 0)) || fail "the close during the think ended with status $game_status"
expect_saved_thinking "the close"

start_game
wait_for_screen 20 title_visible || fail "the title screen did not appear again"
send_keys space
thinking || fail "the resumed game did not go on with the computer thinking"
sleep 1
kill -TERM "$game_pid"
wait_game_exit 30
((game_status == 0)) || fail "SIGTERM during the think ended with status $game_status"
expect_saved_thinking "SIGTERM"
e2e_log "passed"
