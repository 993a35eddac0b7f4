#!/usr/bin/env bash
# The layer check on small source trees: an include into a higher layer and a
# folder without a layer fail it, includes downwards and within a folder pass.
set -euo pipefail
check="$(dirname "$0")/../../scripts/check-layers.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

mkdir -p "$tree/src/rules" "$tree/src/engine" "$tree/src/shell"
printf '#include "rules/board.h"\n#include <string>\n' >"$tree/src/rules/moves.cpp"
printf '#include "rules/board.h"\n#include "display/screen.h"\n#include "local.h"\n' >"$tree/src/engine/search.cpp"
printf '#include "engine/engine.h"\n#include "setup/setup.h"\n' >"$tree/src/shell/loop.cpp"
bash "$check" "$tree/src" || { echo "FAIL: a tree without upward includes was refused"; exit 1; }

printf '  #  include "shell/game_loop.h"\n' >>"$tree/src/rules/moves.cpp"
if out=$(bash "$check" "$tree/src" 2>&1); then
  echo "FAIL: rules including a shell header passed"
  exit 1
fi
grep -q 'moves.cpp:3: rules may not include shell' <<<"$out" || { echo "FAIL: unclear report: $out"; exit 1; }
sed -i '3d' "$tree/src/rules/moves.cpp"

printf '#include "setup/setup.h"\n' >"$tree/src/engine/book.cpp"
bash "$check" "$tree/src" 2>/dev/null && { echo "FAIL: engine including setup passed"; exit 1; }
rm "$tree/src/engine/book.cpp"

mkdir -p "$tree/src/extras"
bash "$check" "$tree/src" 2>/dev/null && { echo "FAIL: a folder without a layer passed"; exit 1; }
rmdir "$tree/src/extras"

bash "$check" "$tree/src" || { echo "FAIL: the repaired tree was refused"; exit 1; }
echo "layer check behaves"
