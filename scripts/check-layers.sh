#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a source under src/ includes a header of a folder its layer may
# not use. The layers, lowest first:
#   platform, rules   the backends' seam; the chess rules and the game state
#   services          the framebuffer, text cells, keys, clock, random numbers
#                     and tone; may use platform
#   display           the board's drawing; may use platform, rules, services
#   files             may use platform, rules, services, display
#   engine            may use platform, rules, services, display, files
#   setup             may use platform, rules, services, display, files
#   shell             may use every folder but uci
#   uci               may use platform, rules, services, display, files, engine
# Usage: check-layers.sh [source root], the repository's src/ by default.
set -euo pipefail
root=${1:-"$(dirname "$0")/../src"}

may_use() {
  case $1 in
    platform) echo "platform" ;;
    rules) echo "rules" ;;
    services) echo "platform services" ;;
    display) echo "platform rules services display" ;;
    files) echo "platform rules services display files" ;;
    engine) echo "platform rules services display files engine" ;;
    setup) echo "platform rules services display files setup" ;;
    shell) echo "platform rules services display files engine setup shell" ;;
    uci) echo "platform rules services display files engine uci" ;;
    *) return 1 ;;
  esac
}

status=0
for dir in "$root"/*/; do
  folder=$(basename "$dir")
  if ! allowed=$(may_use "$folder"); then
    echo "$dir: a folder without a layer; add it to scripts/check-layers.sh and the README" >&2
    status=1
    continue
  fi
  while IFS=: read -r file line text; do
    [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*([\"<])([^\">]*) ]] || continue
    delimiter=${BASH_REMATCH[1]}
    path=${BASH_REMATCH[2]}
    # A path that climbs with .. could reach any folder, so none may.
    if [[ /$path/ == */../* ]]; then
      echo "$file:$line: an include may not climb with ..: $text" >&2
      status=1
      continue
    fi
    [[ $path == */* ]] || continue
    included=${path%%/*}
    # The source root is on the include path, so <folder/header.h> reaches
    # our folders too; other bracketed headers belong to the system.
    [[ $delimiter == '"' || -d $root/$included ]] || continue
    if [[ " $allowed " != *" $included "* ]]; then
      echo "$file:$line: $folder may not include $included: $text" >&2
      status=1
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "$dir" || true)
done
exit $status
