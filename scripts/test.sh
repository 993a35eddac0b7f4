#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the sources' formatting, builds everything with warnings as errors
# and runs every test: the release build, the sanitizer build, the
# end-to-end run of the real window under Xvfb, and the fuzzers for a bounded
# time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
jobs=$(nproc)
export SDL_AUDIODRIVER=dummy

echo "== clang-format"
find apps src tests tools \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0 |
  xargs -0 clang-format --dry-run -Werror

echo "== shellcheck"
# Every shell script in git: those with a shell's first line, and the
# libraries the scripts source, which name their shell for shellcheck.
mapfile -t shell_scripts < <(git ls-files -z scripts tests .ci |
  xargs -0 grep -slIE '^(#!/usr/bin/env bash|#!/bin/(ba)?sh|# shellcheck shell=)')
shellcheck -x "${shell_scripts[@]}"

# The builds are the presets of CMakePresets.json. Tests run on the plain
# release build, also after scripts/play.sh has used build/.
cmake --preset release >/dev/null
cmake --build --preset release -j"$jobs"
ctest --preset release -j"$jobs"

echo "== ctest names"
# ctest takes the names from each test binary's listing, made again whenever
# a binary is linked: a second listing must name every test the same.
ctest --test-dir build -N >build/test-names-first.txt
find build -maxdepth 1 -name 'test_*' -type f -executable -delete
cmake --build build -j"$jobs" >/dev/null
ctest --test-dir build -N >build/test-names-second.txt
diff build/test-names-first.txt build/test-names-second.txt

echo "== each test binary whole, shuffled and repeated"
scripts/shuffled-tests.sh build

echo "== clang-tidy"
# The checks of .clang-tidy over every source of the release build, side by
# side. The compile commands are GCC's: without the extra argument clang
# would read -Wconversion with the sign conversions that GCC leaves out.
if ! run-clang-tidy -p build -j "$jobs" -quiet -extra-arg=-Wno-sign-conversion \
  >build/clang-tidy.log 2>&1; then
  grep -E -A4 '(warning|error):' build/clang-tidy.log
  exit 1
fi

# The sanitizer build also checks the search's check from the move against the full test.
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j"$jobs"
ctest --preset sanitize -j"$jobs"

echo "== end-to-end scripts"
ctest --preset e2e

if [[ -d tests/fuzz ]] && compgen -G "tests/fuzz/*.cpp" >/dev/null; then
  # A bounded run: a crash, a hang (-timeout) or a failed check is a real
  # fault. Crashing inputs land in build-fuzz/artifacts; the targets remove
  # their temporary directories when they end. scripts/fuzz.sh runs longer.
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j"$jobs"
  mkdir -p build-fuzz/artifacts
  # The targets run side by side, each with its own log.
  pids=()
  names=()
  for fuzzer in build-fuzz/fuzz_*; do
    # Only the fuzzers themselves: an earlier run left its logs beside them.
    [[ -f $fuzzer && -x $fuzzer ]] || continue
    name=$(basename "$fuzzer")
    corpus="build-fuzz/corpus-$name"
    mkdir -p "$corpus"
    seeds="tests/fuzz/seeds/${name#fuzz_}"
    if [[ -d $seeds ]]; then cp -nL "$seeds"/* "$corpus"/ 2>/dev/null || true; fi
    (cd build-fuzz && "./$name" -max_total_time=60 -timeout=10 -artifact_prefix="$PWD/artifacts/$name-" "corpus-$name" >"$name.log" 2>&1) &
    pids+=($!)
    names+=("$name")
  done
  failed=0
  for i in "${!pids[@]}"; do
    echo "== ${names[$i]}"
    if wait "${pids[$i]}"; then
      grep -E '^#[0-9]+[[:space:]]+DONE' "build-fuzz/${names[$i]}.log" || true
    else
      cat "build-fuzz/${names[$i]}.log"
      failed=1
    fi
  done
  [[ $failed -eq 0 ]]
fi
echo "All tests passed."
