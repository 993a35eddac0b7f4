#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the game as a static web page into build-web/: index.html,
# morvelin.js, morvelin.wasm and the opening book, nothing fetched from
# anywhere else. The folder can be put on any static web host as it is.
#
#   scripts/web.sh           build
#   scripts/web.sh --serve   build, then serve it on http://127.0.0.1:8080/
set -euo pipefail
cd "$(dirname "$0")/.."
serve=0
case ${1:-} in
  "") ;;
  --serve) serve=1 ;;
  *) echo "usage: scripts/web.sh [--serve]" >&2; exit 2 ;;
esac
scripts/install-deps.sh
# Debian's emscripten finds its JavaScript parser among Debian's node modules.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S . -B build-web-cmake -DCMAKE_BUILD_TYPE=Release -DMORVELIN_WERROR=ON >/dev/null
cmake --build build-web-cmake -j"$(nproc)" --target morvelin-web
site=build-web
rm -rf "$site"
mkdir -p "$site"
cp web/index.html build-web-cmake/morvelin.js build-web-cmake/morvelin.wasm data/avaukset.rnd "$site"/
# The page names no other host: a link in a comment of the generated
# code would be one.
if grep -rlE '[a-z]+://|www\.|\.(com|org|net|io)\b' "$site"; then
  echo "web.sh: a file of the page names another host (above)" >&2
  exit 1
fi
echo "$site/index.html"
if ((serve)); then
  echo "serving on http://127.0.0.1:8080/ (Ctrl+C ends)"
  exec python3 -m http.server 8080 --bind 127.0.0.1 --directory "$site"
fi
