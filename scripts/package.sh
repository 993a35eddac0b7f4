#!/usr/bin/env bash
# Builds the Debian package morvelin_<version>_amd64.deb from a clean build
# directory (default build-package/, emptied first) with Debian's hardening
# flags, and prints the package's path on standard output (the build's
# progress goes to standard error; JOBS sets its parallelism). Install it with
#     sudo apt-get install ./build-package/morvelin_<version>_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build-package}
scripts/install-deps.sh >&2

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
