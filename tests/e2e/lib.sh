# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Shared by the end-to-end scripts: an X server of our own, the game started
# in a scratch directory, keys through xdotool, screenshots and pixel checks
# with ImageMagick. A script does
#     source "$(dirname "$0")/lib.sh" "$1"
# with the path of the game executable as its argument. Every process started
# here is ended here, by its own id.
set -euo pipefail

if [[ $# -lt 1 || ! -x $1 ]]; then
    echo "usage: bash $0 path/to/morvelin" >&2
    exit 2
fi
e2e_bin=$(realpath "$1")
e2e_repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
e2e_name=$(basename "$0" .sh)
e2e_tmp=$(mktemp -d "/tmp/morvelin-e2e-$e2e_name.XXXXXX")
e2e_game_dir=$e2e_tmp/game
e2e_xvfb_pid=
e2e_run=0
game_pid=
game_window=
game_status=

# Where the 320x200 frame is shown in the window. It opens at 960x720, which
# the frame fills: 3 window columns per frame column, 3.6 rows per frame row.
# A 640x400 text screen fills the same rectangle; its pixels are addressed
# as two by two halves of frame pixels.
picture_x=0 picture_y=0 picture_width=960 picture_height=720

e2e_log() { echo "[$e2e_name] $*"; }

e2e_is_running() {
    local state
    state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
    [[ $state != Z* ]]
}

e2e_stop() {
    local pid=$1 i
    [[ -n $pid ]] || return 0
    if e2e_is_running "$pid"; then
        kill -TERM "$pid" 2>/dev/null || true
        for ((i = 0; i < 50; i++)); do
            e2e_is_running "$pid" || break
            sleep 0.1
        done
        e2e_is_running "$pid" && kill -KILL "$pid" 2>/dev/null
    fi
    wait "$pid" 2>/dev/null || true
}

e2e_cleanup() {
    local status=$?
    if [[ -n $game_pid ]]; then e2e_stop "$game_pid"; fi
    if [[ -n $e2e_xvfb_pid ]]; then e2e_stop "$e2e_xvfb_pid"; fi
    if ((status == 0)) && [[ -z ${E2E_KEEP:-} ]]; then
        rm -rf "$e2e_tmp"
    else
        echo "[$e2e_name] files kept in $e2e_tmp" >&2
    fi
}
trap e2e_cleanup EXIT

fail() {
    echo "[$e2e_name] FAIL: $*" >&2
    local log
    for log in "$e2e_tmp"/game.*.err "$e2e_tmp"/game.*.out; do
        [[ -s $log ]] || continue
        echo "--- $log (last lines)" >&2
        tail -n 20 "$log" >&2
    done
    exit 1
}

# Starts an X server on a free display; -displayfd names it once it is ready.
start_xvfb() {
    local fd_file=$e2e_tmp/display number i
    : >"$fd_file"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
        3>"$fd_file" >"$e2e_tmp/xvfb.log" 2>&1 &
    e2e_xvfb_pid=$!
    for ((i = 0; i < 200; i++)); do
        # read fails until the whole line, newline included, is there
        if IFS= read -r number <"$fd_file" && [[ $number =~ ^[0-9]+$ ]]; then
            export DISPLAY=:$number
            return 0
        fi
        e2e_is_running "$e2e_xvfb_pid" || fail "Xvfb ended: $(cat "$e2e_tmp/xvfb.log")"
        sleep 0.05
    done
    fail "Xvfb did not report a display"
}

# Starts the game in the scratch directory (with the opening book, when the
# repository has one) and waits for its window.
start_game() {
    mkdir -p "$e2e_game_dir"
    if [[ -f $e2e_repo/data/avaukset.rnd && ! -e $e2e_game_dir/avaukset.rnd ]]; then
        cp "$e2e_repo/data/avaukset.rnd" "$e2e_game_dir/"
    fi
    start_in "$e2e_game_dir" "$e2e_bin"
}

# Runs a command that ends up as the game's process (the game itself, or
# commands that exec it) in directory $1 and waits for its window. Sound goes
# nowhere, or, when game_audio_file names a file, into that file as raw
# 16-bit mono samples at 44100 Hz, or, when game_system_audio is set, where
# SDL itself chooses, as for a player.
game_audio_file=
game_system_audio=
start_in() {
    local dir=$1 i
    shift
    e2e_run=$((e2e_run + 1))
    local audio=(SDL_AUDIODRIVER=dummy)
    [[ -n $game_audio_file ]] && audio=(SDL_AUDIODRIVER=disk "SDL_DISKAUDIOFILE=$game_audio_file")
    [[ -n $game_system_audio ]] && audio=(-u SDL_AUDIODRIVER)
    (cd "$dir" && exec env -u SDL_VIDEODRIVER "${audio[@]}" "$@" \
        >"$e2e_tmp/game.$e2e_run.out" 2>"$e2e_tmp/game.$e2e_run.err") &
    game_pid=$!
    game_window=
    game_status=
    # SDL may replace its first window when the renderer starts, so a window
    # counts only once the same one is found twice in a row.
    local found seen=
    for ((i = 0; i < 200; i++)); do
        found=$(xdotool search --onlyvisible --pid "$game_pid" 2>/dev/null | head -n 1) || true
        if [[ -n $found && $found == "$seen" ]]; then
            game_window=$found
            return 0
        fi
        seen=$found
        e2e_is_running "$game_pid" || fail "the game ended before its window appeared"
        sleep 0.1
    done
    fail "no window of the game appeared"
}

# Sends keysyms (Up Down Left Right Return Escape BackSpace Home Prior Next
# space, letters, digits) to the focused game window. A misspelt keysym is
# only a warning for xdotool; here it is a failure.
send_keys() {
    local err=$e2e_tmp/xdotool.err
    if ! timeout 10 xdotool windowfocus --sync "$game_window" key --delay 40 "$@" 2>"$err"; then
        fail "xdotool could not send '$*': $(cat "$err")"
    fi
    [[ -s $err ]] && fail "xdotool complained about '$*': $(cat "$err")"
    return 0
}

# Like send_keys for keys after which the game may end: a failure of xdotool
# on the vanished window is expected then, unknown keysyms still fail.
send_final_keys() {
    local err=$e2e_tmp/xdotool.err
    timeout 10 xdotool windowfocus --sync "$game_window" key --delay 40 "$@" 2>"$err" || true
    grep -q 'No such key' "$err" && fail "xdotool complained about '$*': $(cat "$err")"
    return 0
}

# Waits up to $1 seconds for the game to end and sets game_status.
wait_game_exit() {
    local limit=$1 i
    for ((i = 0; i < limit * 10; i++)); do
        e2e_is_running "$game_pid" || break
        sleep 0.1
    done
    e2e_is_running "$game_pid" && fail "the game did not end within $limit s"
    game_status=0
    # shellcheck disable=SC2034 # read by the scripts
    wait "$game_pid" || game_status=$?
    game_pid=
}

# import can wait for ever on a window that has just gone away.
screenshot() {
    timeout 20 import -window "$game_window" -silent "$1" || fail "no screenshot of the window"
}

# The window size of a screenshot, as WIDTHxHEIGHT.
image_size() { identify -format '%wx%h' "$1"; }

# Window pixel at the middle of frame pixel (x, y).
window_x() { echo $((picture_x + (2 * $1 + 1) * picture_width / 640)); }
window_y() { echo $((picture_y + (2 * $1 + 1) * picture_height / 400)); }

# The colour of a window pixel as #RRGGBB.
window_pixel() {
    convert "$1" -crop "1x1+$2+$3" +repage -alpha off -depth 8 txt:- |
        grep -oE '#[0-9A-F]{6}' | head -n 1
}

# The colour shown for frame pixel (x, y).
frame_pixel() { window_pixel "$1" "$(window_x "$2")" "$(window_y "$3")"; }

# Every colour shown in the frame rectangle (x1, y1)-(x2, y2), inclusive, as
# the middles of its frame pixels show it: between two frame pixels the
# smoothed picture may blend them along one window row or column.
frame_colours() {
    local x1=$2 y1=$3 x2=$4 y2=$5 left top right bottom
    left=$((picture_x + x1 * picture_width / 320)) top=$((picture_y + y1 * picture_height / 200))
    right=$((picture_x + (x2 + 1) * picture_width / 320))
    bottom=$((picture_y + (y2 + 1) * picture_height / 200))
    convert "$1" -crop "$((right - left))x$((bottom - top))+$left+$top" +repage -alpha off \
        -sample "$((x2 - x1 + 1))x$((y2 - y1 + 1))!" -depth 8 -unique-colors txt:- |
        grep -oE '#[0-9A-F]{6}' | sort -u
}

# Screen values 0..63 are shown as (v << 2) | (v >> 4).
hex_of() {
    local r=$1 g=$2 b=$3
    printf '#%02X%02X%02X\n' $(((r << 2) | (r >> 4))) $(((g << 2) | (g >> 4))) \
        $(((b << 2) | (b >> 4)))
}

# The colour of game palette entry 0..140 at brightness factor k (3 normal,
# 2 dimmed): seven groups of 20 shades over the background (0, 15, 25).
palette_hex() {
    local index=$1 k=${2:-3}
    if ((index == 0)); then
        hex_of 0 15 25
        return
    fi
    local i=$(((index - 1) % 20 + 1)) a
    a=$((i * k))
    case $(((index - 1) / 20)) in
    0) hex_of "$a" "$i" "$i" ;;
    1) hex_of "$i" "$a" "$i" ;;
    2) hex_of "$a" "$a" "$i" ;;
    3) hex_of "$i" "$a" "$a" ;;
    4) hex_of "$a" "$i" "$a" ;;
    5) hex_of "$i" "$i" "$a" ;;
    6) hex_of "$a" "$a" "$a" ;;
    esac
}

# The 20 colours of the group with base 0, 20, ..., 120.
group_hexes() {
    local base=$1 i
    for ((i = 1; i <= 20; i++)); do palette_hex $((base + i)); done
}

# True when a colour list (one per line, $1) holds one of the colours in $2.
shares_colour() { grep -qxF -f <(echo "$2") <(echo "$1"); }

# Frame geometry of board squares: column 1..8, row 1..8 (row 8 at the top).
square_x0() { echo $((29 * $1 + 15)); }
square_y0() { echo $((200 - 25 * $1)); }

# The colours inside a square, its bevel and outline left out.
square_colours() {
    local x0 y0
    x0=$(square_x0 "$2") y0=$(square_y0 "$3")
    frame_colours "$1" $((x0 + 2)) $((y0 + 2)) $((x0 + 26)) $((y0 + 22))
}

# The fill of an empty square: a corner inside the bevel, away from any figure.
square_fill() {
    local x0 y0
    x0=$(square_x0 "$2") y0=$(square_y0 "$3")
    frame_pixel "$1" $((x0 + 3)) $((y0 + 3))
}

# Palette entry of a square's fill: 69 dark cyan when col + row is odd, 89
# dark magenta when even, 4 more when highlighted.
square_fill_entry() {
    local col=$1 row=$2 highlighted=${3:-0} entry=89
    (((col + row) % 2 == 1)) && entry=69
    ((highlighted)) && entry=$((entry + 4))
    echo "$entry"
}

# Polls screenshots for up to $1 seconds until the command in "$@" (given
# the screenshot path as last argument) succeeds.
wait_for_screen() {
    local limit=$1 shot=$e2e_tmp/poll.png i
    shift
    for ((i = 0; i < limit * 4; i++)); do
        screenshot "$shot"
        "$@" "$shot" && return 0
        e2e_is_running "$game_pid" || fail "the game ended while waiting for the screen"
        sleep 0.25
    done
    return 1
}

# Polls a file for up to $1 seconds until it has a line matching $3.
wait_for_line() {
    local limit=$1 file=$2 pattern=$3 i
    for ((i = 0; i < limit * 4; i++)); do
        [[ -f $file ]] && grep -qE "$pattern" "$file" && return 0
        e2e_is_running "$game_pid" || break
        sleep 0.25
    done
    [[ -f $file ]] && grep -qE "$pattern" "$file"
}

# Builds the small helper that closes a window as a window manager's close
# button does (there is no window manager here to do it).
build_close_helper() {
    cc -O1 -o "$e2e_tmp/close-window" "$e2e_repo/tests/e2e/close_window.c" -lX11 ||
        fail "cannot build the window-closing helper"
}

# From the title screen of a started game to its first move pair: e2-e4 (the
# cursor starts on e3) and the computer's answer, both in the record $1.
play_first_move_pair() {
    wait_for_screen 20 title_visible || fail "the title screen did not appear"
    send_keys space
    wait_for_screen 10 board_visible || fail "the board did not appear"
    send_keys Down Return Up Up Return
    wait_for_line 10 "$1" '^  PLAYER:' || fail "the player's move was not recorded"
    wait_for_line 120 "$1" '^COMPUTER:' || fail "the computer did not reply"
}
close_window() { "$e2e_tmp/close-window" "$game_window" || fail "cannot close the window"; }

# True when every colour of list $1 is one of the colours in $2.
only_colours() { ! grep -qvxF -f <(echo "$2") <(echo "$1"); }

# The title screen: background all round, the welcome line in green shades
# with its near-black shadow and nothing else, the cyan rule under it.
title_visible() {
    local shot=$1 background shadow welcome
    background=$(palette_hex 0) shadow=$(palette_hex 1)
    [[ $(frame_pixel "$shot" 0 0) == "$background" ]] || return 1
    [[ $(frame_pixel "$shot" 319 0) == "$background" ]] || return 1
    welcome=$(frame_colours "$shot" 0 16 247 23)
    shares_colour "$welcome" "$shadow" || return 1
    shares_colour "$welcome" "$(group_hexes 20)" || return 1
    only_colours "$welcome" "$(printf '%s\n%s\n' "$background" "$shadow"; group_hexes 20)" || return 1
    shares_colour "$(frame_colours "$shot" 0 48 319 55)" "$(group_hexes 60)"
}

# The board of a new game: square colours by parity, the cursor on e3
# highlighted, a green pawn on e2 and a red one on e7.
board_visible() {
    local shot=$1
    [[ $(square_fill "$shot" 1 3) == "$(palette_hex "$(square_fill_entry 1 3)")" ]] || return 1
    [[ $(square_fill "$shot" 2 3) == "$(palette_hex "$(square_fill_entry 2 3)")" ]] || return 1
    [[ $(square_fill "$shot" 5 3) == "$(palette_hex "$(square_fill_entry 5 3 1)")" ]] || return 1
    shares_colour "$(square_colours "$shot" 5 2)" "$(group_hexes 20)" || return 1
    shares_colour "$(square_colours "$shot" 5 7)" "$(group_hexes 0)"
}

# Sounds in a raw 16-bit mono file: prints the number of tones (runs of
# non-zero samples), how many are not 241..243 samples long (0.1 clock tick
# at 44100 Hz), and how many inner half periods are not 27 or 28 samples (a
# square wave of 800 Hz).
tone_summary() {
    od -An -v -t d2 -w2 "$1" | awk '
    function tone_end() {
        if (length_ > 0) { tones++; if (length_ < 241 || length_ > 243) bad_length++ }
        length_ = 0; segment = 0; segments = 0
    }
    $1 == 0 { tone_end(); next }
    {
        sign = $1 > 0
        if (length_ > 0 && sign != last_sign) {
            if (segments > 0 && (segment < 27 || segment > 28)) bad_period++
            segments++; segment = 0
        }
        length_++; segment++; last_sign = sign
    }
    END { tone_end(); printf "%d %d %d\n", tones, bad_length, bad_period }'
}
