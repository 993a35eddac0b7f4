#!/usr/bin/env bash
# Installs what the game, its tests and its tools need on Debian 12.
set -euo pipefail
packages=(build-essential cmake libsdl2-dev libpng-dev libgtest-dev
          xvfb xdotool imagemagick x11-utils libx11-dev clang libclang-rt-14-dev
          clang-format stockfish fairymax pgn-extract
          dpkg-dev file lintian desktop-file-utils appstream man-db
          phalanx polyglot xboard python3 emscripten chromium)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# The PGN tests and the match runner use chess.js from npm; a node installed
# some other way already brings its own npm, Debian's needs the npm package.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if ((${#missing[@]})); then
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
