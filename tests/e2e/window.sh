#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real window: its size and picture, the title screen, a key leading to
# the board, the cursor keys moving the highlight, and SIGTERM ending the
# program normally.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh" "$1"

start_xvfb
start_game
wait_for_screen 20 title_visible || fail "the title screen did not appear"

# The title says in words what the game waits for.
title_is() { [[ $(xdotool getwindowname "$game_window") == "$1" ]]; }
title_is "MORVELIN — press any key" ||
    fail "the title screen's window is called '$(xdotool getwindowname "$game_window")'"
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
title_is "MORVELIN — your move" ||
    fail "the board's window is called '$(xdotool getwindowname "$game_window")'"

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

# A resized window gets a fresh picture: the largest 4:3 rectangle, centred,
# black around it.
resized_to() {
    local width=$1 height=$2 shot=$3
    [[ $(image_size "$shot") == "${width}x$height" ]] || return 1
    # The empty left edge of the board screen, near the top and the bottom.
    [[ $(frame_pixel "$shot" 2 25) == "$background" ]] || return 1
    [[ $(frame_pixel "$shot" 2 195) == "$background" ]]
}
resize_check() {
    local width=$1 height=$2 black=$3
    timeout 10 xdotool windowsize "$game_window" "$width" "$height" ||
        fail "cannot resize the window to ${width}x$height"
    picture_x=$4 picture_y=$5 picture_width=$6 picture_height=$7
    wait_for_screen 5 resized_to "$width" "$height" ||
        fail "no fresh 4:3 picture at $picture_x,$picture_y in a ${width}x$height window"
    shot=$e2e_tmp/resized-${width}x$height.png
    screenshot "$shot"
    # shellcheck disable=SC2086
    [[ $(window_pixel "$shot" $black) == "#000000" ]] ||
        fail "no black border at $black in a ${width}x$height window"
    fill_is 5 5 "$(square_fill_entry 5 5 1)" "$shot" || fail "e5 is not highlighted after resizing"
    fill_is 1 3 "$(square_fill_entry 1 3)" "$shot" || fail "a3 has the wrong colour after resizing"
}
# Without a window manager nothing keeps the window on the screen: move it
# to the corner so that screenshots see all of it.
timeout 10 xdotool windowmove "$game_window" 0 0 || fail "cannot move the window"
resize_check 1280 1024 "640 10" 0 32 1280 960
resize_check 1000 720 "10 360" 20 0 960 720
resize_check 1000 1000 "500 10" 0 125 1000 750
resize_check 1200 600 "100 300" 200 0 800 600

# Crisp at sizes that are no whole multiple of the frame: along a window row
# (or column) through the middles of frame pixels, a colour that no frame
# pixel there has (a blend of two neighbours) never covers two window pixels
# in a row.
longest_blend() {
    local shot=$1 crop=$2 colours=$3
    convert "$shot" -crop "$crop" +repage -alpha off -depth 8 txt:- | tail -n +2 |
        grep -oE '#[0-9A-F]{6}' | awk -v list="$colours" '
        BEGIN { n = split(list, a, "\n"); for (i = 1; i <= n; i++) known[a[i]] = 1 }
        { if ($1 in known) run = 0; else if (++run > longest) longest = run }
        END { print longest + 0 }'
}
crisp_check() {
    local shot=$1 frame_row=$2 frame_col=$3 wy wx run
    wy=$(window_y "$frame_row") wx=$(window_x "$frame_col")
    run=$(longest_blend "$shot" "${picture_width}x1+$picture_x+$wy" \
        "$(frame_colours "$shot" 0 "$frame_row" 319 "$frame_row")")
    ((run <= 1)) || fail "frame row $frame_row blurred over $run window pixels in $(image_size "$shot")"
    run=$(longest_blend "$shot" "1x$picture_height+$wx+$picture_y" \
        "$(frame_colours "$shot" "$frame_col" 0 "$frame_col" 199)")
    ((run <= 1)) || fail "frame column $frame_col blurred over $run window pixels in $(image_size "$shot")"
}
# Rows through the pieces of the back ranks and the pawns, columns through
# the board and the panels.
for shot in "$e2e_tmp/resized-1200x600.png" "$e2e_tmp/resized-1000x1000.png"; do
    [[ $shot == *1200* ]] && picture_x=200 picture_y=0 picture_width=800 picture_height=600
    [[ $shot == *1000* ]] && picture_x=0 picture_y=125 picture_width=1000 picture_height=750
    crisp_check "$shot" 162 60
    crisp_check "$shot" 188 150
    crisp_check "$shot" 40 300
done

# Full screen and back gives exactly the picture before, also here, where no
# window manager takes part.
picture_x=200 picture_y=0 picture_width=800 picture_height=600
before=$e2e_tmp/before-fullscreen.png
screenshot "$before"
same_as_before() { [[ $(compare -metric AE "$before" "$1" null: 2>&1) == 0 ]]; }
send_keys F11
sleep 0.5
send_keys F11
wait_for_screen 5 same_as_before ||
    fail "F11 twice changed the picture: $(compare -metric AE "$before" "$e2e_tmp/poll.png" null: 2>&1) pixels differ"
xwininfo -id "$game_window" | grep -q 'Width: 1200' || fail "F11 twice changed the window's width"

kill -TERM "$game_pid"
wait_game_exit 30
((game_status == 0)) || fail "SIGTERM ended the game with status $game_status"
grep -q "Thank You for playing MORVELIN chess!" "$e2e_tmp/game.1.out" ||
    fail "no farewell text on standard output"
e2e_log "passed"
