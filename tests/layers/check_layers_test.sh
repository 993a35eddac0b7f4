#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The layer check on small source trees: an include into a higher layer, in
# quotes or in angle brackets or climbing with .., and a folder without a
# layer fail it; includes downwards, within a folder and of the system pass.
set -euo pipefail
check="$(dirname "$0")/../../scripts/check-layers.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

mkdir -p "$tree/src/rules" "$tree/src/services" "$tree/src/engine" "$tree/src/shell"
printf '#include "rules/board.h"\n#include <string>\n#include <sys/stat.h>\n' >"$tree/src/rules/moves.cpp"
printf '#include "platform/platform.h"\n#include "services/services.h"\n' >"$tree/src/services/keys.cpp"
printf '#include "rules/board.h"\n#include "services/services.h"\n#include "display/screen.h"\n#include "local.h"\n' >"$tree/src/engine/search.cpp"
printf '#include "engine/engine.h"\n#include "setup/setup.h"\n' >"$tree/src/shell/loop.cpp"
bash "$check" "$tree/src" || { echo "FAIL: a tree without upward includes was refused"; exit 1; }

printf '  #  include "shell/game_loop.h"\n' >>"$tree/src/rules/moves.cpp"
if out=$(bash "$check" "$tree/src" 2>&1); then
  echo "FAIL: rules including a shell header passed"
  exit 1
fi
grep -q 'moves.cpp:4: rules may not include shell' <<<"$out" || { echo "FAIL: unclear report: $out"; exit 1; }
sed -i '4d' "$tree/src/rules/moves.cpp"

for include in '<shell/game_loop.h>' '"../shell/game_loop.h"' '"rules/../shell/game_loop.h"'; do
  printf '#include %s\n' "$include" >>"$tree/src/rules/moves.cpp"
  bash "$check" "$tree/src" 2>/dev/null && { echo "FAIL: rules including $include passed"; exit 1; }
  sed -i '4d' "$tree/src/rules/moves.cpp"
done

for include in '"display/screen.h"' '"rules/board.h"'; do
  printf '#include %s\n' "$include" >>"$tree/src/services/keys.cpp"
  bash "$check" "$tree/src" 2>/dev/null && { echo "FAIL: services including $include passed"; exit 1; }
  sed -i '3d' "$tree/src/services/keys.cpp"
done

printf '#include "setup/setup.h"\n' >"$tree/src/engine/book.cpp"
bash "$check" "$tree/src" 2>/dev/null && { echo "FAIL: engine including setup passed"; exit 1; }
rm "$tree/src/engine/book.cpp"

mkdir -p "$tree/src/extras"
bash "$check" "$tree/src" 2>/dev/null && { echo "FAIL: a folder without a layer passed"; exit 1; }
rmdir "$tree/src/extras"

bash "$check" "$tree/src" || { echo "FAIL: the repaired tree was refused"; exit 1; }
echo "layer check behaves"
