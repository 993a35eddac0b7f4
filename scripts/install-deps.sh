#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs on Debian 12 what is missing for one use of the sources, as root
# or through sudo:
#
#   scripts/install-deps.sh player    building and playing the game (scripts/play.sh)
#   scripts/install-deps.sh package   also building the Debian package (scripts/package.sh)
#   scripts/install-deps.sh test      also every test (scripts/test.sh)
#   scripts/install-deps.sh measure   also the matches and measurements (scripts/match.sh)
#   scripts/install-deps.sh --list USE...   prints the packages of those uses, one a line
#
# Several uses may be named; with none, every list is installed.
set -euo pipefail

# The compiler, CMake and the libraries the game and its build-time tools
# link (the icons and the profile-guided build's training run at build time).
player=(build-essential cmake libsdl2-dev libpng-dev)
# cpack works out the package's dependencies with dpkg-shlibdeps and file.
package=(dpkg-dev file)
# GoogleTest; the real window under Xvfb, driven and read by xdotool, xprop
# and ImageMagick; the sanitizers and fuzzers of clang; the formatting,
# clang-tidy and shellcheck checks; the package's checks; the PGN readers and
# the engine under polyglot and in xboard; the web build, the browser it is
# tested in and the server that hands it the page.
test=(libgtest-dev xvfb xdotool imagemagick x11-utils libx11-dev clang libclang-rt-14-dev
      clang-format clang-tidy shellcheck pgn-extract lintian desktop-file-utils appstream man-db
      polyglot fairymax xboard emscripten chromium python3)
# The opponents of the matches and the book maker, the speed scripts' drivers.
measure=(stockfish fairymax phalanx polyglot python3)

list_only=0
uses=()
for arg in "$@"; do
  case $arg in
  --list) list_only=1 ;;
  player | package | test | measure) uses+=("$arg") ;;
  *)
    echo "install-deps.sh: unknown use '$arg' (player, package, test, measure)" >&2
    exit 2
    ;;
  esac
done
((${#uses[@]})) || uses=(player package test measure)

wanted=("${player[@]}")
node=0
for use in "${uses[@]}"; do
  case $use in
  package) wanted+=("${package[@]}") ;;
  test) wanted+=("${package[@]}" "${test[@]}") node=1 ;;
  measure) wanted+=("${measure[@]}") node=1 ;;
  esac
done
mapfile -t wanted < <(printf '%s\n' "${wanted[@]}" | awk '!seen[$0]++')

if ((list_only)); then
  printf '%s\n' "${wanted[@]}"
  ((node)) && printf '%s\n' nodejs npm
  exit 0
fi

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# The PGN tests and the match runner use chess.js from npm; a node installed
# some other way already brings its own npm, Debian's needs the npm package.
if ((node)); then
  command -v node >/dev/null || missing+=(nodejs)
  command -v npm >/dev/null || missing+=(npm)
fi
((${#missing[@]})) || exit 0
as_root=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps.sh: these packages are missing and only root can install them: ${missing[*]}" >&2
    exit 1
  fi
  as_root=(sudo)
fi
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
