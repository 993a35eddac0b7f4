#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A window destroyed from outside (as a crashing desktop does it) and a
# connection to the display that breaks are requests to quit like the
# window's close: the game is saved as it stood, the record gets its brake
# line, and the program ends with 0.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh" "$1"

record=$e2e_game_dir/lastgame.txt
saved=$e2e_game_dir/tilanne.bin
word_at() { od -An -t d2 -j "$2" -N 2 "$1" | tr -d ' '; }

start_xvfb
for loss in windowclose windowkill; do
    rm -rf "$e2e_game_dir"
    start_game
    play_first_move_pair "$record"
    sleep 0.5
    xdotool "$loss" "$game_window" 2>/dev/null || true
    wait_game_exit 30
    ((game_status == 0)) || fail "$loss ended the game with status $game_status"
    grep -q "X Error\|XIO" "$e2e_tmp/game.$e2e_run.err" && fail "$loss was reported as an X error"
    grep -q '^   BRAKE:' "$record" || fail "$loss: no brake line"
    [[ $(word_at "$saved" 6) == 1 ]] || fail "$loss: the game was not saved as resumable"
    [[ $(word_at "$saved" 172) == 2 ]] || fail "$loss: the saved game does not hold both moves"
done
e2e_log "passed"
