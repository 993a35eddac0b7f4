#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# morvelin-uci as a player of xboard finds it: the package built and
# installed, xboard started under Xvfb with fresh settings, which its first
# start fills from the plugin files (ours among them, with no
# configuration), and then the engine taken from that list by its name and
# a game against Fairy-Max played to its end at a fast time control.
# Installing needs root (or sudo); a morvelin package already installed is
# left alone and the test skipped.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh" "$1"

sudo_cmd=()
[[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo -n)
if dpkg-query -W -f='${Status}' morvelin 2>/dev/null | grep -q "install ok installed"; then
    e2e_log "SKIP: a morvelin package is installed already"
    exit 0
fi
for program in /usr/games/xboard /usr/games/polyglot /usr/games/fairymax; do
    [[ -x $program ]] || fail "$program is missing (scripts/install-deps.sh installs it)"
done

e2e_log "building a package"
build=$e2e_tmp/build
{
    cmake -S "$e2e_repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
        -DMORVELIN_TESTS=OFF -DMORVELIN_PGO=OFF &&
        cmake --build "$build" -j4 &&
        (cd "$build" && cpack -G DEB)
} >"$e2e_tmp/package.log" 2>&1 || fail "the package did not build: $(tail -n 30 "$e2e_tmp/package.log")"
deb=$(echo "$build"/morvelin_*_amd64.deb)
[[ -f $deb ]] || fail "no package in $build"
[[ $(dpkg-deb -f "$deb" Suggests) == "xboard | polyglot" ]] ||
    fail "the package suggests '$(dpkg-deb -f "$deb" Suggests)'"

# xboard ends and the package goes before the scratch files; the status
# of the test is kept for e2e_cleanup.
installed=
xboard_pid=
leave_system_as_found() {
    local status=$?
    [[ -n $xboard_pid ]] && e2e_stop "$xboard_pid"
    [[ -n $installed ]] && "${sudo_cmd[@]}" dpkg -r morvelin >/dev/null 2>&1
    return "$status"
}
trap 'leave_system_as_found; e2e_cleanup' EXIT
"${sudo_cmd[@]}" dpkg -i "$deb" >"$e2e_tmp/dpkg.log" 2>&1 || fail "dpkg -i failed: $(cat "$e2e_tmp/dpkg.log")"
installed=yes
plugin=/usr/share/games/plugins/uci/morvelin.eng
[[ -f $plugin ]] || fail "the package installs no plugin file"
[[ $(sed -n 2p "$plugin") == morvelin-uci ]] || fail "the plugin file names '$(sed -n 2p "$plugin")'"

start_xvfb
home=$e2e_tmp/home
mkdir -p "$home"
game=$home/game.pgn
settings=$home/.xboardrc
# A settings file left in the real home directory would be read in spite of
# HOME, so the settings are named outright. The first start takes the plugin
# files into the engine list and keeps it when it quits (Ctrl+Q).
(cd "$home" && HOME=$home PATH=/usr/games:$PATH exec /usr/games/xboard \
    -settingsFile "$settings" -saveSettingsFile "$settings" -saveSettingsOnExit true) \
    >"$e2e_tmp/xboard-first.log" 2>&1 &
xboard_pid=$!
for ((i = 0; i < 100; i++)); do
    windows=$(xdotool search --name XBoard 2>/dev/null || true)
    [[ -n $windows ]] && break
    sleep 0.1
done
[[ -n $windows ]] || fail "xboard opened no window"
sleep 1
for window in $windows; do xdotool key --window "$window" ctrl+q 2>/dev/null || true; done
for ((i = 0; i < 100; i++)); do
    e2e_is_running "$xboard_pid" || break
    sleep 0.1
done
e2e_is_running "$xboard_pid" && fail "xboard did not quit on Ctrl+Q"
xboard_pid=
grep -qx 'morvelin-uci -fUCI' "$settings" ||
    fail "xboard's engine list holds no morvelin-uci: $(grep -A12 firstChessProgramNames "$settings")"
e2e_log "xboard's engine list took morvelin-uci from the plugin file"

(cd "$home" && HOME=$home PATH=/usr/games:$PATH exec /usr/games/xboard \
    -settingsFile "$settings" -saveSettingsFile "$settings" -fe morvelin-uci \
    -scp fairymax -mm -mg 1 -tc 0:10 -inc 0.1 -sgf "$game" -saveSettingsOnExit false \
    -debug -nameOfDebugFile "$home/xboard.debug") >"$e2e_tmp/xboard.log" 2>&1 &
xboard_pid=$!
e2e_log "playing a game in xboard"
for ((i = 0; i < 1800; i++)); do
    [[ -s $game ]] && grep -q '^\[Result "\(1-0\|0-1\|1/2-1/2\)"\]' "$game" && break
    e2e_is_running "$xboard_pid" || fail "xboard ended: $(tail -n 20 "$e2e_tmp/xboard.log")"
    sleep 0.1
done
[[ -s $game ]] || fail "no game was saved within three minutes"
grep -q 'polyglot .*morvelin-uci' "$home/xboard.debug" || fail "xboard did not start morvelin-uci"
grep -q '^\[\(White\|Black\) "MORVELIN 6.8"\]' "$game" || fail "MORVELIN did not play: $(head -n 8 "$game")"
# What the engine (xboard's first, through polyglot) said: no protocol error.
if grep -i '<first *:.*\(illegal move\|error\)' "$home/xboard.debug" >"$e2e_tmp/errors"; then
    fail "MORVELIN's side of the game had a protocol error: $(head -n 3 "$e2e_tmp/errors")"
fi
result=$(grep -o '^\[Result "[^"]*"\]' "$game")
termination=$(grep -o '{Xboard adjudication[^}]*}\|{[^}]*\(mates\|checkmate\|stalemate\|repetition\|material\|50\)[^}]*}' "$game" | tail -n 1)
e2e_log "PASS: a game in xboard's engine list to its end: $result $termination"
