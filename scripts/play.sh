#!/usr/bin/env bash
# Builds the game and starts it in game/, its working directory, where it
# keeps lastgame.txt and tilanne.bin and reads the opening book.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# The profile-guided build where the compiler can make one (cmake/pgo.cmake).
cmake --preset pgo >/dev/null
cmake --build --preset pgo -j"$(nproc)" --target morvelin
mkdir -p game
cp data/avaukset.rnd game/avaukset.rnd
cd game
exec ../build/morvelin "$@"
