#!/usr/bin/env bash
# The 80x25 text screen in the real window: a saved game of another format
# gets the notice screen, shown as a 4:3 picture of whole frame columns in
# the middle of the window, and a key ends the program normally.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh" "$1"

mkdir -p "$e2e_game_dir"
saved=$e2e_game_dir/tilanne.bin
head -c 186 /dev/zero >"$saved"
printf '\x43\x00' | dd of="$saved" bs=1 seek=8 conv=notrunc status=none # format 67

# The bounding box (WxH+X+Y) of the pixels of one colour, or nothing.
colour_box() {
    convert "$1" -alpha off -fill black +opaque "$2" -fill white -opaque "$2" \
        -format '%@' info: 2>/dev/null
}
# The 640x400 frame in a 960x720 window: 640x480 at (160, 120), so text row r
# (16 frame rows) spans window rows 120 + 19.2 (r - 1) onwards.
in_rows() {
    local box=$1 top=$2 bottom=$3 left=$4 x y h
    [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
    h=${BASH_REMATCH[2]} x=${BASH_REMATCH[3]} y=${BASH_REMATCH[4]}
    ((x >= left && x <= left + 8 && y >= top && y + h <= bottom))
}
notice_visible() {
    local yellow red
    yellow=$(colour_box "$1" "#FFFF55") red=$(colour_box "$1" "#FF5555")
    in_rows "$yellow" 120 140 160 && in_rows "$red" 158 178 160
}

start_xvfb
start_game
wait_for_screen 20 title_visible || fail "the title screen did not appear"
send_keys space
wait_for_screen 10 notice_visible || fail "no notice in the middle of the window's text screen"
shot=$e2e_tmp/notice.png
screenshot "$shot"
[[ $(image_size "$shot") == 960x720 ]] || fail "the window changed its size"
only_colours "$(frame_colours "$shot" 0 0 319 199)" \
    "$(printf '%s\n' '#000000' '#FFFF55' '#FF5555' '#55FFFF' '#AAAAAA')" ||
    fail "the text screen shows colours beyond its four texts on black"

send_final_keys space
wait_game_exit 30
((game_status == 0)) || fail "the notice screen ended with status $game_status"
[[ ! -e $saved ]] || fail "the saved game of another format was not deleted"
grep -q "This is newer version of MORVELIN" "$e2e_tmp/game.1.out" ||
    fail "the notice was not written to standard output"
e2e_log "passed"
