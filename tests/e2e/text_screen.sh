#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The 80x25 text screens in the real window, scaled like the board into the
# whole 4:3 picture: the notice for a saved game of another format, which a
# key ends, and the farewell, which stays until a key, the window's close or
# about five seconds, and keeps its copy on standard output.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh" "$1"

# The bounding box (WxH+X+Y) of the pixels of one colour, or nothing.
colour_box() {
    convert "$1" -alpha off -fill black +opaque "$2" -fill white -opaque "$2" \
        -format '%@' info: 2>/dev/null
}
# The 640x400 text screen fills the 960x720 window: text row r (16 screen
# rows) spans window rows 28.8 (r - 1) onwards, column c starts at window
# column 12 (c - 1).
in_row() {
    local box=$1 row=$2 x y h top
    [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
    h=${BASH_REMATCH[2]} x=${BASH_REMATCH[3]} y=${BASH_REMATCH[4]}
    top=$((288 * (row - 1) / 10))
    ((x <= 12 && y >= top && y + h <= top + 30))
}
# Every colour of the text screen at the middles of its 640x400 pixels.
text_screen_colours() {
    convert "$1" -alpha off -sample '640x400!' -depth 8 -unique-colors txt:- |
        grep -oE '#[0-9A-F]{6}' | sort -u
}
yellow='#FFFF55' red='#FF5555' cyan='#55FFFF' grey='#AAAAAA' green='#55FF55'

notice_visible() {
    in_row "$(colour_box "$1" "$yellow")" 1 && in_row "$(colour_box "$1" "$red")" 3
}
farewell_visible() {
    in_row "$(colour_box "$1" "$yellow")" 1 && in_row "$(colour_box "$1" "$green")" 3
}

start_xvfb
build_close_helper

mkdir -p "$e2e_game_dir"
saved=$e2e_game_dir/tilanne.bin
head -c 186 /dev/zero >"$saved"
printf '\x43\x00' | dd of="$saved" bs=1 seek=8 conv=notrunc status=none # format 67

start_game
wait_for_screen 20 title_visible || fail "the title screen did not appear"
send_keys space
wait_for_screen 10 notice_visible || fail "no notice filling the window"
shot=$e2e_tmp/notice.png
screenshot "$shot"
[[ $(image_size "$shot") == 960x720 ]] || fail "the window changed its size"
only_colours "$(text_screen_colours "$shot")" "$(printf '%s\n' '#000000' "$yellow" "$red" "$cyan" "$grey")" ||
    fail "the text screen shows colours beyond its four texts on black"
send_final_keys space
wait_game_exit 30
((game_status == 0)) || fail "the notice screen ended with status $game_status"
[[ ! -e $saved ]] || fail "the saved game of another format was not deleted"
grep -q "This is newer version of MORVELIN" "$e2e_tmp/game.$e2e_run.out" ||
    fail "the notice was not written to standard output"

# The farewell: Esc, Esc from the board.
farewell_after_esc_esc() {
    start_game
    wait_for_screen 20 title_visible || fail "the title screen did not appear"
    send_keys space
    wait_for_screen 10 board_visible || fail "the board did not appear"
    send_keys Escape Escape
    farewell_start=$(date +%s%N)
    wait_for_screen 5 farewell_visible || fail "no farewell filling the window"
    grep -q "Thank You for playing MORVELIN chess!" "$e2e_tmp/game.$e2e_run.out" ||
        fail "the farewell was not written to standard output"
}
farewell_seconds() { echo $((($(date +%s%N) - farewell_start) / 1000000000)); }

farewell_after_esc_esc
sleep 2
e2e_is_running "$game_pid" || fail "the farewell vanished at once"
send_final_keys space
wait_game_exit 3
((game_status == 0)) || fail "a key on the farewell ended the game with status $game_status"
[[ $(od -An -t d2 -j 6 -N 2 "$e2e_game_dir/tilanne.bin" | tr -d ' ') == 1 ]] ||
    fail "the game was not saved as resumable before the farewell"

farewell_after_esc_esc
wait_game_exit 15
((game_status == 0)) || fail "the farewell ended the game with status $game_status"
seconds=$(farewell_seconds)
((seconds >= 4 && seconds <= 8)) || fail "the farewell stayed for $seconds s, not about 5"

farewell_after_esc_esc
close_window
wait_game_exit 3
((game_status == 0)) || fail "closing the farewell's window ended the game with status $game_status"
e2e_log "passed"
