#!/usr/bin/env bash
# The real window: its size and picture, the title screen, a key leading to
# the board, the cursor keys moving the highlight, and SIGTERM ending the
# program normally.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh" "$1"

start_xvfb
start_game
wait_for_screen 20 title_visible || fail "the title screen did not appear"

shot=$e2e_tmp/title.png
screenshot "$shot"
[[ $(image_size "$shot") == 960x720 ]] || fail "window is $(image_size "$shot"), not 960x720"
# A 4:3 picture fills a 4:3 window: no bars at any corner or edge.
background=$(palette_hex 0)
for xy in "0 0" "959 0" "0 719" "959 719" "480 0" "480 719" "0 360" "959 360"; do
    # shellcheck disable=SC2086
    [[ $(window_pixel "$shot" $xy) == "$background" ]] || fail "no picture at window pixel $xy"
done

send_keys space
wait_for_screen 10 board_visible || fail "a key on the title screen did not lead to the board"

send_keys Right
fill_is() { [[ $(square_fill "$4" "$1" "$2") == "$(palette_hex "$3")" ]]; }
wait_for_screen 5 fill_is 6 3 "$(square_fill_entry 6 3 1)" || fail "Right did not move the highlight to f3"
shot=$e2e_tmp/right.png
screenshot "$shot"
fill_is 5 3 "$(square_fill_entry 5 3)" "$shot" || fail "e3 stayed highlighted after Right"

send_keys Up Up Left
wait_for_screen 5 fill_is 5 5 "$(square_fill_entry 5 5 1)" || fail "Up Up Left did not reach e5"
shot=$e2e_tmp/moved.png
screenshot "$shot"
for square in "6 3" "6 4" "6 5"; do
    # shellcheck disable=SC2086
    fill_is $square "$(square_fill_entry $square)" "$shot" || fail "square $square kept a highlight"
done

kill -TERM "$game_pid"
wait_game_exit 30
((game_status == 0)) || fail "SIGTERM ended the game with status $game_status"
grep -q "Thank You for playing MORVELIN chess!" "$e2e_tmp/game.1.out" ||
    fail "no farewell text on standard output"
e2e_log "passed"
