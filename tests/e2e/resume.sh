#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A game left with Esc Esc is saved and recorded, and the next start resumes
# it: the record gets a continue line and a diagram, the board shows the
# moved pawn.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh" "$1"

record=$e2e_game_dir/lastgame.txt
saved=$e2e_game_dir/tilanne.bin
player_colours=$(group_hexes 20)

# The signed 16-bit little-endian word at byte offset $2 of file $1.
word_at() { od -An -t d2 -j "$2" -N 2 "$1" | tr -d ' '; }

has_player_piece() { shares_colour "$(square_colours "$3" "$1" "$2")" "$player_colours"; }
is_empty() {
    ! has_player_piece "$1" "$2" "$3" && ! shares_colour "$(square_colours "$3" "$1" "$2")" "$(group_hexes 0)"
}

start_xvfb
game_audio_file=$e2e_tmp/audio.raw
start_game
game_audio_file=
play_first_move_pair "$record"

# The computer throws away keys typed before its move is finished; Esc is
# repeated until the board dims for the quit question.
dimmed() { [[ $(square_fill "$1" 1 3) == "$(palette_hex "$(square_fill_entry 1 3)" 2)" ]]; }
asked=0
for ((try = 0; try < 3 && !asked; try++)); do
    sleep 0.5
    send_keys Escape
    wait_for_screen 5 dimmed && asked=1
done
((asked)) || fail "Esc did not bring the quit question (dimmed board)"
send_final_keys Escape
wait_game_exit 30
((game_status == 0)) || fail "Esc Esc ended the game with status $game_status"
grep -q "Thank You for playing MORVELIN chess!" "$e2e_tmp/game.1.out" ||
    fail "no farewell text on standard output"

# The computer's move sounds a tone of 0.1 clock tick (242 samples) at 800 Hz:
# a square wave whose half periods are 27 or 28 samples long.
[[ -s $e2e_tmp/audio.raw ]] || fail "no sound was written"
tones=$(tone_summary "$e2e_tmp/audio.raw")
read -r tone_count bad_length bad_period <<<"$tones"
((tone_count >= 1)) || fail "the computer's move sounded no tone"
((bad_length == 0)) || fail "$bad_length tones are not 0.1 tick long"
((bad_period == 0)) || fail "$bad_period half periods of the tone are not those of 800 Hz"

# The record: CR LF lines in 14-column zones.
[[ -f $record ]] || fail "no lastgame.txt"
lines=$(wc -l <"$record")
(($(grep -c $'\r$' "$record") == lines)) || fail "lastgame.txt has lines without CR LF"
date_time='[0-9]{2}-[0-9]{2}-[0-9]{4}    [0-9]{2}:[0-9]{2}:[0-9]{2}'
expect_line() {
    local number=$1 pattern=$2 line
    line=$(sed -n "${number}p" "$record")
    [[ $line =~ $pattern ]] || fail "lastgame.txt line $number is '${line%$'\r'}', expected /$pattern/"
}
expect_line 1 $'^ PROGRAM:     MORVELIN\\.EXE\r$'
expect_line 2 $'^ VERSION:     v:6\\.8\r$'
expect_line 3 $'^   PARAM:     \r$'
expect_line 4 "^   START:     $date_time"$'\r$'
expect_line 5 "^  PLAYER:     1\\.   e2-e4 {32}"$'\r$'
expect_line 6 '^COMPUTER:     1\.   [a-h][1-8][-x+][a-h][1-8] '
expect_line 7 "^   BRAKE:     $date_time"$'\r$'
computer_line=$(sed -n 6p "$record")

# The saved game: resumable, two plies played, the pawn on e4.
[[ -f $saved ]] || fail "no tilanne.bin"
(($(stat -c %s "$saved") >= 186)) || fail "tilanne.bin is shorter than its fixed part"
[[ $(word_at "$saved" 6) == 1 ]] || fail "tilanne.bin flag word is $(word_at "$saved" 6), not 1"
[[ $(word_at "$saved" 8) == 68 ]] || fail "tilanne.bin format word is $(word_at "$saved" 8)"
[[ $(word_at "$saved" 172) == 2 ]] || fail "tilanne.bin ply count is $(word_at "$saved" 172)"
[[ $(word_at "$saved" 82) == 1 ]] || fail "tilanne.bin has no player's pawn on e4"
[[ $(word_at "$saved" 78) == 0 ]] || fail "tilanne.bin still has a piece on e2"

# The next start resumes the game.
start_game
wait_for_screen 20 title_visible || fail "the title screen did not appear again"
send_keys space
resumed() { has_player_piece 5 4 "$1" && is_empty 5 2 "$1"; }
wait_for_screen 10 resumed || fail "the resumed board does not show the pawn on e4 and e2 empty"
wait_for_line 10 "$record" '^CONTINUE:' || fail "no continue line after the restart"
grep -qxF "$computer_line" "$record" || fail "the old moves are gone from lastgame.txt"
grep -qE "^CONTINUE:     $date_time"$'\r$' "$record" || fail "the continue line is malformed"
grep -qE $'^   BOARD:\\+(---\\+){8}\r$' "$record" || fail "no diagram after the continue line"
grep -qE $'^ {9}(\\|[^|]{3}){4}\\|pP (\\|[^|]{3}){3}\\| 4\r$' "$record" ||
    fail "the diagram does not show the player's pawn on e4"
grep -qE $'^ {9}(\\|[^|]{3}){4}\\|   (\\|[^|]{3}){3}\\| 2\r$' "$record" ||
    fail "the diagram does not show e2 empty"

kill -TERM "$game_pid"
wait_game_exit 30
((game_status == 0)) || fail "SIGTERM ended the resumed game with status $game_status"
e2e_log "passed"
