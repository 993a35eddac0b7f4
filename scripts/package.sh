#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package morvelin_<version>_amd64.deb from a clean build
# directory (default build-package/, emptied first) with Debian's hardening
# flags, and prints the package's path on standard output (the build's
# progress goes to standard error; JOBS sets its parallelism). With
# --install it then installs the package with apt-get, as root or through
# sudo:
#     scripts/package.sh [--install] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
install=0
if [[ ${1:-} == --install ]]; then
  install=1
  shift
fi
build_dir=${1:-build-package}
scripts/install-deps.sh package >&2

rm -rf -- "$build_dir"
# What Debian builds its packages with: optimisation and debug flags are
# overridden by the release build's own, the hardening stays.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CXXFLAGS LDFLAGS
# Warnings fail the tests' builds, not the package's: a newer compiler's new
# warning should not keep a player from building it.
configure=(-S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr
           -DMORVELIN_TESTS=OFF -DMORVELIN_WERROR=OFF)
cmake "${configure[@]}" >/dev/null
# A profile-guided build, where the build offers one, makes the engine faster.
cache=$(cmake -N -L "$build_dir")
if grep -q '^MORVELIN_PGO:' <<<"$cache"; then
  cmake "${configure[@]}" -DMORVELIN_PGO=ON >/dev/null
fi
# Also the parallelism of builds the build runs itself (the profile's training).
export CMAKE_BUILD_PARALLEL_LEVEL=${JOBS:-$(nproc)}
cmake --build "$build_dir" >&2
(cd "$build_dir" && cpack -G DEB >&2)
shopt -s nullglob
debs=("$build_dir"/morvelin_*_amd64.deb)
if ((${#debs[@]} != 1)); then
  echo "package.sh: expected one morvelin_*_amd64.deb in $build_dir, found ${#debs[@]}" >&2
  exit 1
fi
echo "${debs[0]}"
if ((install)); then
  as_root=()
  [[ $(id -u) -ne 0 ]] && as_root=(sudo)
  # apt-get takes a package file only by a path that says it is one.
  deb=$(readlink -f -- "${debs[0]}")
  "${as_root[@]}" apt-get install -y "$deb" >&2
fi
