#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package as a player gets it: built by scripts/package.sh from a
# clean build directory and unpacked into a throw-away root. Every file lies
# where the desktop, the manual and the launcher look for it; the desktop
# entry, the metainfo and the manual page check out with Debian's own tools;
# lintian finds no errors; and the installed launcher, with HOME pointing at
# a fresh directory, makes ~/.local/share/morvelin with the book, starts the
# window there with its command line untouched, and Esc Esc leaves the saved
# game and the record there.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh" "$1"

e2e_log "building the package"
deb=$("$e2e_repo/scripts/package.sh" "$e2e_tmp/build" 2>"$e2e_tmp/package.log") ||
    fail "scripts/package.sh failed: $(tail -n 30 "$e2e_tmp/package.log")"
[[ $(basename "$deb") =~ ^morvelin_[0-9][0-9.]*_amd64\.deb$ ]] || fail "the package is called $deb"
version=$(dpkg-deb -f "$deb" Version)
[[ $(basename "$deb") == "morvelin_${version}_amd64.deb" ]] || fail "$deb is not of version $version"
[[ $(dpkg-deb -f "$deb" Section) == games ]] || fail "the package's section is not games"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libsdl2-2.0-0 libpng16-16; do
    [[ $depends == *"$library "* ]] || fail "Depends lacks $library: $depends"
done

root=$e2e_tmp/root
dpkg -x "$deb" "$root"
dpkg-deb -e "$deb" "$e2e_tmp/control"
(cd "$root" && md5sum -c --quiet "$e2e_tmp/control/md5sums") >"$e2e_tmp/md5.log" 2>&1 ||
    fail "the package's md5sums do not match its files: $(cat "$e2e_tmp/md5.log")"

# Every file of the package, and nothing else: the players' tools each with
# a manual page, the developers' tools left out.
tools=(morvelin-perft morvelin-bench morvelin-uci)
expected=(
    usr/games/morvelin
    usr/lib/games/morvelin/morvelin
    usr/share/morvelin/avaukset.rnd
    usr/share/applications/morvelin.desktop
    usr/share/metainfo/morvelin.metainfo.xml
    usr/share/man/man6/morvelin.6.gz
    usr/share/doc/morvelin/README.gz
    usr/share/doc/morvelin/copyright
    usr/share/morvelin/screenshots/title.png
    usr/share/morvelin/screenshots/board.png
    usr/share/doc/morvelin/changelog.gz
    usr/share/games/plugins/uci/morvelin.eng
)
sizes=(16 32 48 64 128 256)
for size in "${sizes[@]}"; do expected+=("usr/share/icons/hicolor/${size}x$size/apps/morvelin.png"); done
for tool in "${tools[@]}"; do expected+=("usr/games/$tool" "usr/share/man/man6/$tool.6.gz"); done
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$root" && find . ! -type d | sed 's|^\./||' | sort) \
    >"$e2e_tmp/files.diff" || fail "the package's files differ from the expected ones: $(cat "$e2e_tmp/files.diff")"
for tool in "${tools[@]}"; do
    [[ $(readlink "$root/usr/share/man/man6/$tool.6.gz") == morvelin.6.gz ]] ||
        fail "the manual page of $tool does not lead to morvelin(6)"
    [[ $(file -b "$root/usr/games/$tool") == ELF*executable* ]] || fail "$tool is not an executable"
done
[[ $(file -b "$root/usr/lib/games/morvelin/morvelin") == ELF*executable* ]] ||
    fail "the window executable is not an executable"
[[ $(head -c 2 "$root/usr/games/morvelin") == '#!' && -x $root/usr/games/morvelin ]] ||
    fail "the launcher is not an executable script"
# The installed tools run as built: stripped and hardened, they still count
# and answer as they should.
perft=$("$root/usr/games/morvelin-perft" "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1" 3)
grep -qx 'Nodes searched: 8902' <<<"$perft" || fail "the installed morvelin-perft counts wrong: $perft"
# The package is built with its own flags (hardening, a profile where the
# build offers one); the search must still be the one of the tested build.
release_bench=$(dirname "$e2e_bin")/morvelin-bench
if [[ -x $release_bench ]]; then
    expected_nodes=$("$release_bench" | grep '^Nodes searched:')
    packaged_nodes=$("$root/usr/games/morvelin-bench" | grep '^Nodes searched:') ||
        fail "the installed morvelin-bench printed no node count"
    [[ $packaged_nodes == "$expected_nodes" ]] ||
        fail "the installed morvelin-bench prints '$packaged_nodes', the build beside $e2e_bin '$expected_nodes'"
fi
uci=$(printf 'uci\nquit\n' | timeout 10 "$root/usr/games/morvelin-uci") || fail "morvelin-uci failed"
grep -qx uciok <<<"$uci" || fail "the installed morvelin-uci did not answer uciok: $uci"
cmp -s "$root/usr/share/morvelin/avaukset.rnd" "$e2e_repo/data/avaukset.rnd" ||
    fail "the installed book is not data/avaukset.rnd"
for size in "${sizes[@]}"; do
    icon=$root/usr/share/icons/hicolor/${size}x$size/apps/morvelin.png
    [[ $(identify -format '%m %wx%h' "$icon") == "PNG ${size}x$size" ]] ||
        fail "the ${size}x$size icon is $(identify -format '%m %wx%h' "$icon")"
done
# The icon is the player's knight on its dark-magenta square: the square's
# fill at the top left, the knight's green in the middle.
icon_pixel() {
    convert "$1" -crop "1x1+$2+$3" +repage -alpha off -depth 8 txt:- | grep -oE '#[0-9A-F]{6}' | head -n 1
}
icon=$root/usr/share/icons/hicolor/256x256/apps/morvelin.png
[[ $(icon_pixel "$icon" 40 30) == "$(palette_hex 89)" ]] || fail "the icon's square is not dark magenta"
shares_colour "$(icon_pixel "$icon" 128 140)" "$(group_hexes 20)" || fail "the icon's knight is not green"

# The screenshots, drawn by the game at the window's 4:3: the title screen
# on its blue, and the board after three moves each with its move column.
for shot in title board; do
    image=$root/usr/share/morvelin/screenshots/$shot.png
    [[ $(identify -format '%m %wx%h' "$image") == "PNG 960x720" ]] ||
        fail "the $shot screenshot is $(identify -format '%m %wx%h' "$image")"
done
# a1 shows the dark magenta of the icon's square, where the title is blue.
shot_pixel() { icon_pixel "$root/usr/share/morvelin/screenshots/$1.png" 146 641; }
[[ $(shot_pixel board) == "$(palette_hex 89)" ]] || fail "the board screenshot's a1 is $(shot_pixel board)"
[[ $(shot_pixel title) != "$(palette_hex 89)" ]] || fail "the title screenshot shows a board"

# Free software: the licence named by its SPDX identifier, its text where
# Debian keeps it, the whole text in the sources.
copyright=$root/usr/share/doc/morvelin/copyright
grep -qx 'License: GPL-3.0-or-later' "$copyright" || fail "the copyright file does not name GPL-3.0-or-later"
grep -q '/usr/share/common-licenses/GPL-3' "$copyright" || fail "the copyright file does not point to GPL-3"
grep -qx 'License: CC0-1.0' "$copyright" || fail "the copyright file does not give the metadata CC0-1.0"
! grep -q 'All rights reserved' "$copyright" || fail "the copyright file still reserves all rights"
cmp -s "$e2e_repo/COPYING" /usr/share/common-licenses/GPL-3 || fail "COPYING is not the GPL-3 text"
"$e2e_repo/scripts/spdx-headers.sh" --check >"$e2e_tmp/spdx.log" 2>&1 ||
    fail "source files without their SPDX line: $(cat "$e2e_tmp/spdx.log")"

# The player's README, compressed as Debian does; the developers' README
# stays in the sources.
readme=$root/usr/share/doc/morvelin/README.gz
[[ $(file -b "$readme") == "gzip compressed data, max compression"* ]] ||
    fail "README.gz is $(file -b "$readme")"
cmp -s <(gzip -dc "$readme") "$e2e_repo/packaging/README" || fail "README.gz is not the player's README"
# shellcheck disable=SC2088 # the README's own text, not a path to expand
for text in "morvelin --help" "Keys" "~/.local/share/morvelin" lastgame.pgn morvelin-uci xboard GPL; do
    gzip -dc "$readme" | grep -qF -- "$text" || fail "the player's README does not mention $text"
done
[[ -z $(find "$root" -name 'README.md*') ]] || fail "the developers' README is installed"

# Playing needs no test or measuring tools.
player_packages=$("$e2e_repo/scripts/install-deps.sh" --list player)
for tool in stockfish lintian clang-format npm nodejs libgtest-dev xvfb; do
    grep -qx "$tool" <<<"$player_packages" && fail "the player's packages hold $tool"
done
for needed in build-essential cmake libsdl2-dev; do
    grep -qx "$needed" <<<"$player_packages" || fail "the player's packages lack $needed"
done

# The desktop entry: valid, in the games menu, starting the installed
# launcher, with the installed icon.
entry=$root/usr/share/applications/morvelin.desktop
desktop-file-validate "$entry" >"$e2e_tmp/desktop.log" 2>&1 ||
    fail "desktop-file-validate: $(cat "$e2e_tmp/desktop.log")"
[[ ! -s $e2e_tmp/desktop.log ]] || fail "desktop-file-validate: $(cat "$e2e_tmp/desktop.log")"
entry_value() { sed -n "s/^$1=//p" "$entry"; }
[[ $(entry_value Categories) == "Game;BoardGame;" ]] || fail "Categories is $(entry_value Categories)"
[[ ";$(entry_value Keywords)" == *";chess;"* ]] || fail "Keywords has no chess: $(entry_value Keywords)"
[[ $(entry_value Icon) == morvelin ]] || fail "Icon is $(entry_value Icon)"
[[ $(entry_value Exec) == /usr/games/morvelin ]] || fail "Exec is $(entry_value Exec)"
[[ $(entry_value StartupWMClass) == morvelin ]] || fail "StartupWMClass is $(entry_value StartupWMClass)"

# The metainfo, pedantically: no errors, and only the warning that the
# identifier is the plain name, as the game has no domain for a reverse-DNS
# one. It names the licence, the developer, every command it provides, the
# content rating and the package's release.
metainfo=$root/usr/share/metainfo/morvelin.metainfo.xml
appstreamcli validate --pedantic --no-net "$metainfo" >"$e2e_tmp/appstream.log" 2>&1 || true
grep -q '^E:' "$e2e_tmp/appstream.log" && fail "appstreamcli validate: $(cat "$e2e_tmp/appstream.log")"
[[ $(grep -E '^[WIP]:' "$e2e_tmp/appstream.log" | grep -vc 'cid-desktopapp-is-not-rdns') == 0 ]] ||
    fail "appstreamcli validate: $(cat "$e2e_tmp/appstream.log")"
for element in "<launchable type=\"desktop-id\">morvelin.desktop</launchable>" \
    "<project_license>GPL-3.0-or-later</project_license>" "<metadata_license>CC0-1.0</metadata_license>" \
    "<developer_name>The MORVELIN developers</developer_name>" "<content_rating type=\"oars-1.1\"" \
    "<release version=\"$version\"" "<binary>morvelin</binary>" "<binary>${tools[0]}</binary>" \
    "<binary>${tools[1]}</binary>" "<binary>${tools[2]}</binary>"; do
    grep -qF "$element" "$metainfo" || fail "the metainfo lacks $element"
done
grep -q '<url' "$metainfo" && fail "the metainfo names a web address the project does not have"

# The manual page renders without warnings and covers the keys, the files
# and every installed command.
page=$root/usr/share/man/man6/morvelin.6.gz
MANWIDTH=80 man --warnings -l "$page" >"$e2e_tmp/man.txt" 2>"$e2e_tmp/man.err" || fail "man -l failed"
[[ ! -s $e2e_tmp/man.err ]] || fail "man -l warns: $(cat "$e2e_tmp/man.err")"
for heading in NAME SYNOPSIS DESCRIPTION KEYS FILES ENVIRONMENT "EXIT STATUS" TOOLS; do
    grep -q "^$heading\$" "$e2e_tmp/man.txt" || fail "the manual page has no $heading section"
done
# shellcheck disable=SC2088 # the page's own text, not a path to expand
for text in "~/.local/share/morvelin" avaukset.rnd lastgame.txt lastgame.pgn games.pgn tilanne.bin Backspace "Page Up" \
    morvelin "${tools[@]}"; do
    grep -qF -- "$text" "$e2e_tmp/man.txt" || fail "the manual page does not mention $text"
done

# lintian: no errors or warnings; whatever else it says, down to its
# pedantic notes, is shown.
lintian --fail-on error,warning --pedantic --display-info "$deb" >"$e2e_tmp/lintian.log" 2>&1 ||
    fail "lintian: $(cat "$e2e_tmp/lintian.log")"
grep -E '^[EWIP]:' "$e2e_tmp/lintian.log" | sed "s/^/[$e2e_name] lintian: /" || true

# --help and --version answer and end without the game: no window, not
# even the player's directory.
start_xvfb
help_home=$e2e_tmp/help-home
for option in --help --version; do
    HOME=$help_home timeout 10 "$root/usr/games/morvelin" "$option" >"$e2e_tmp/option.out" 2>&1 ||
        fail "morvelin $option ended with status $?: $(cat "$e2e_tmp/option.out")"
    [[ ! -e $help_home ]] || fail "morvelin $option made the player's directory"
    [[ -z $(xdotool search --class morvelin 2>/dev/null) ]] || fail "morvelin $option opened a window"
done
[[ $(HOME=$help_home "$root/usr/games/morvelin" --version) == "morvelin $version" ]] ||
    fail "morvelin --version says $(HOME=$help_home "$root/usr/games/morvelin" --version)"
help=$(HOME=$help_home "$root/usr/games/morvelin" --help)
for text in "Usage: morvelin" "--version" "$help_home/.local/share/morvelin" "man morvelin"; do
    grep -qF -- "$text" <<<"$help" || fail "morvelin --help does not say $text: $help"
done

# The launcher with HOME at a fresh directory, started from elsewhere: the
# player's directory with the book, the window, and the game's files there.
home=$e2e_tmp/home
elsewhere=$e2e_tmp/elsewhere
data=$home/.local/share/morvelin
mkdir -p "$home" "$elsewhere"
# Without a sound card, the game is started with the audio SDL would choose:
# nothing of ALSA's may reach standard error.
sound_card=0
grep -qE '^ *[0-9]+ \[' /proc/asound/cards 2>/dev/null && sound_card=1
((sound_card)) || game_system_audio=1
# shellcheck disable=SC2016 # the launcher must pass $HOME on as it stands
start_in "$elsewhere" env -u XDG_DATA_HOME "HOME=$home" "$root/usr/games/morvelin" \
    'two  words' '*' '$HOME' "it's"
cmp -s "$data/avaukset.rnd" "$root/usr/share/morvelin/avaukset.rnd" ||
    fail "the launcher did not copy the book into $data"
[[ $(stat -c %Y "$data/avaukset.rnd") == $(stat -c %Y "$root/usr/share/morvelin/avaukset.rnd") ]] ||
    fail "the copied book does not keep the installed book's time"
wait_for_screen 20 title_visible || fail "the title screen did not appear"
game_system_audio=
# ps shows the game under its installed path, with no detour through the
# launcher's directory.
[[ $(ps -o args= -p "$game_pid") == "$root/usr/lib/games/morvelin/morvelin two  words"* ]] ||
    fail "ps shows the game as $(ps -o args= -p "$game_pid")"
# Task bars show the menu's knight: the window carries the icon.
[[ $(xprop -id "$game_window" _NET_WM_ICON | head -n 1) == *"Icon (64 x 64):"* ]] ||
    fail "the window has no 64x64 icon: $(xprop -id "$game_window" _NET_WM_ICON | head -n 1)"
# The desktop ties the window to its entry by the window's class.
[[ $(xprop -id "$game_window" WM_CLASS) == *'"morvelin"'* ]] ||
    fail "the window's class is not that of the desktop entry: $(xprop -id "$game_window" WM_CLASS)"
send_keys space
wait_for_screen 10 board_visible || fail "the board did not appear"
dimmed() { [[ $(square_fill "$1" 1 3) == "$(palette_hex "$(square_fill_entry 1 3)" 2)" ]]; }
send_keys Escape
wait_for_screen 5 dimmed || fail "Esc did not bring the quit question (dimmed board)"
send_final_keys Escape
wait_game_exit 30
((game_status == 0)) || fail "Esc Esc ended the game with status $game_status"
[[ -s $data/tilanne.bin ]] || fail "no tilanne.bin in $data"
[[ -s $data/lastgame.txt ]] || fail "no lastgame.txt in $data"
[[ -s $data/lastgame.pgn ]] || fail "no lastgame.pgn in $data"
[[ -z $(ls -A "$elsewhere") ]] || fail "the game wrote into the directory it was started from"
record_line() { sed -n "$1p" "$data/lastgame.txt" | tr -d '\r'; }
[[ $(record_line 2) == " VERSION:     v:$version" ]] || fail "the record's version is not the package's"
if ((!sound_card)); then
    ! grep -q 'ALSA' "$e2e_tmp/game.$e2e_run.err" ||
        fail "ALSA wrote to standard error without a sound card: $(cat "$e2e_tmp/game.$e2e_run.err")"
fi
[[ $(record_line 3) == "   PARAM:     TWO  WORDS * \$HOME IT'S" ]] ||
    fail "the command line did not arrive untouched: '$(record_line 3)'"
grep -q '^   BRAKE:' "$data/lastgame.txt" || fail "the record has no brake line"

# Where the launcher keeps the files, and when it renews the book. Without a
# display the game ends at once (status 1); the launcher's work is done by then.
run_launcher() { env -u DISPLAY -u WAYLAND_DISPLAY "$@" "$root/usr/games/morvelin" >/dev/null 2>&1 || true; }
xdg=$e2e_tmp/xdg
run_launcher "HOME=$home" "XDG_DATA_HOME=$xdg"
cmp -s "$xdg/morvelin/avaukset.rnd" "$root/usr/share/morvelin/avaukset.rnd" ||
    fail "the launcher did not use XDG_DATA_HOME"
other_home=$e2e_tmp/other-home
mkdir -p "$other_home"
(cd "$e2e_tmp" && run_launcher "HOME=$other_home" XDG_DATA_HOME=relative)
[[ ! -e $e2e_tmp/relative && -f $other_home/.local/share/morvelin/avaukset.rnd ]] ||
    fail "a relative XDG_DATA_HOME was not ignored"
# A book of the player's, newer than the installed one, stays; a newer
# installed one replaces it.
echo "the player's own" >"$data/avaukset.rnd"
run_launcher "HOME=$home"
[[ $(cat "$data/avaukset.rnd") == "the player's own" ]] || fail "a newer book of the player's was replaced"
touch -d "@$(($(stat -c %Y "$root/usr/share/morvelin/avaukset.rnd") - 60))" "$data/avaukset.rnd"
run_launcher "HOME=$home"
cmp -s "$data/avaukset.rnd" "$root/usr/share/morvelin/avaukset.rnd" ||
    fail "a newer installed book did not replace the older copy"
[[ -s $data/tilanne.bin && -s $data/lastgame.txt ]] || fail "renewing the book touched the game's files"
[[ -z $(find "$data" -name '.avaukset.rnd.*') ]] || fail "the launcher left a partial copy behind"
(cd "$e2e_tmp" && env -u DISPLAY -u HOME -u XDG_DATA_HOME "$root/usr/games/morvelin" >/dev/null 2>"$e2e_tmp/nohome.err") &&
    fail "the launcher started without HOME"
grep -q 'HOME' "$e2e_tmp/nohome.err" || fail "no message without HOME: $(cat "$e2e_tmp/nohome.err")"
e2e_log "passed"
