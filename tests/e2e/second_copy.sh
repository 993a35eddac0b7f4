#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A second copy of the game started in a directory where one is running
# (the launcher uses one directory) finds it in use and ends at once, with a
# notice in its window and on standard error, touching no file of the game;
# the first plays on.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh" "$1"

record=$e2e_game_dir/lastgame.txt
listing() { (cd "$e2e_game_dir" && find . -type f -printf '%p %s %T@\n' | sort); }
notice_visible() {
    shares_colour "$(frame_colours "$1" 0 0 319 7)" '#FFFF55'
}

start_xvfb
start_game
play_first_move_pair "$record"
first_pid=$game_pid first_window=$game_window first_run=$e2e_run
before=$(listing)

start_game
wait_for_screen 10 notice_visible || fail "the second copy shows no notice in its window"
wait_game_exit 15
((game_status == 0)) || fail "the second copy ended with status $game_status"
grep -q "already running in this directory" "$e2e_tmp/game.$e2e_run.err" ||
    fail "the second copy said nothing on standard error"
grep -q "already running in this directory" "$e2e_tmp/game.$e2e_run.out" ||
    fail "the second copy's text screen does not say why"
[[ $(listing) == "$before" ]] || fail "the second copy touched the game's files: $(diff <(echo "$before") <(listing))"

game_pid=$first_pid game_window=$first_window
e2e_is_running "$game_pid" || fail "the first copy ended"
send_keys Left Left Left Left Down Down Return Up Return
wait_for_line 10 "$record" '^  PLAYER:     2\.' || fail "the first copy does not play on"
kill -TERM "$game_pid"
wait_game_exit 30
((game_status == 0)) || fail "the first copy ended with status $game_status"
grep -q "Thank You for playing" "$e2e_tmp/game.$first_run.out" || fail "the first copy did not say goodbye"
e2e_log "passed"
