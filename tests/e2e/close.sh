#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Other ways out end the program normally too: the window's close button on
# the title screen, and a hang-up while the board waits for the player.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh" "$1"

start_xvfb
build_close_helper

start_game
wait_for_screen 20 title_visible || fail "the title screen did not appear"
close_window
wait_game_exit 30
((game_status == 0)) || fail "closing the window ended the game with status $game_status"
grep -q "Thank You for playing MORVELIN chess!" "$e2e_tmp/game.1.out" ||
    fail "no farewell text after closing the window"

start_game
wait_for_screen 20 title_visible || fail "the title screen did not appear"
send_keys space
wait_for_screen 10 board_visible || fail "the board did not appear"
kill -HUP "$game_pid"
wait_game_exit 30
((game_status == 0)) || fail "SIGHUP ended the game with status $game_status"
[[ $(od -An -t d2 -j 6 -N 2 "$e2e_game_dir/tilanne.bin" | tr -d ' ') == 1 ]] ||
    fail "a hang-up did not save the game as resumable"
e2e_log "passed"
