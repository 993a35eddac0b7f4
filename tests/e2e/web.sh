#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The game as a web page in a real browser: builds the page, serves it on
# 127.0.0.1, and plays it in Debian's Chromium (headless, driven by
# puppeteer-core, installed into the web build's directory): the first frame
# against the title screen drawn without a browser, 1.e4 and the computer's
# answer, Space during a long think, Esc Esc, the reload that resumes, the
# titles, games.pgn downloaded and replayed by other readers, a second tab
# turned away, a closed tab resumed in a new one, and a browser without
# WebAssembly or with its storage refused or full.
#
#   bash tests/e2e/web.sh build/morvelin
#
# The argument is the window build's game; its title-frame tool and the
# PGN readers' directory sit beside it.
set -euo pipefail
if [[ $# -lt 1 || ! -x $1 ]]; then
    echo "usage: bash $0 path/to/morvelin" >&2
    exit 2
fi
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(dirname "$(realpath "$1")")
title_tool=$build/morvelin-title-frame
[[ -x $title_tool ]] || { echo "[web] no $title_tool" >&2; exit 1; }
work=$(mktemp -d /tmp/morvelin-e2e-web.XXXXXX)
server_pid=
cleanup() {
    local status=$? i
    if [[ -n $server_pid ]]; then
        kill -TERM "$server_pid" 2>/dev/null || true
        for ((i = 0; i < 50; i++)); do
            kill -0 "$server_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    if ((status == 0)) && [[ -z ${E2E_KEEP:-} ]]; then
        rm -rf "$work"
    else
        echo "[web] files kept in $work" >&2
    fi
}
trap cleanup EXIT

"$repo/scripts/web.sh" >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }
"$title_tool" "$work/title.png"

# The test's own copy of puppeteer-core, installed from the lock file.
driver=$repo/build-web-cmake/e2e
wanted=$(sha256sum "$repo/tests/e2e/web/package-lock.json" | cut -d' ' -f1)
if [[ $(cat "$driver/node_modules/.installed-from-lock" 2>/dev/null) != "$wanted" ]]; then
    mkdir -p "$driver"
    cp "$repo/tests/e2e/web/package.json" "$repo/tests/e2e/web/package-lock.json" "$driver/"
    (cd "$driver" && npm ci --silent --no-audit --no-fund >/dev/null)
    echo "$wanted" >"$driver/node_modules/.installed-from-lock"
fi
cp "$repo/tests/e2e/web/drive.mjs" "$driver/"

# A free port: the server says which one it took.
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$repo/build-web" \
    >"$work/server.log" 2>&1 &
server_pid=$!
port=
for ((i = 0; i < 100; i++)); do
    port=$(sed -n 's/.*port \([0-9]*\).*/\1/p' "$work/server.log" | head -n 1)
    [[ -n $port ]] && break
    sleep 0.1
done
[[ -n $port ]] || { echo "[web] the web server did not start: $(cat "$work/server.log")" >&2; exit 1; }

# A browser that hangs must not hold the test run.
timeout 600 node "$driver/drive.mjs" "http://127.0.0.1:$port/" "$work/title.png" "$work"
bash "$repo/tests/pgn_readers/check.sh" "$build/pgn_readers" "$work/downloads/games.pgn"
echo "[web] passed"
