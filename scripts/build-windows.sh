#!/usr/bin/env bash
# Builds the program for Windows on Debian: installs what is missing (the
# mingw-w64 cross compiler, Wine, the deb-src entries), builds the static
# Windows libraries once from Debian's source packages (scripts/windows-deps.sh;
# about 20 minutes on two cores the first time, then reused from the cache),
# then the program, and packs it as
# build-win/Trellan_wMBus_Ethernet-<version>-windows.zip: one .exe with
# everything linked in, and the LANGUAGE folder.
#
#   TRELLAN_WINDOWS_BUILD   build folder (default build-win)
#   TRELLAN_WINDOWS_CACHE   where the libraries are kept (default ~/.cache/trellan-windows)
#   TRELLAN_JOBS            parallel compiles of the program (default: every core)
set -euo pipefail
cd "$(dirname "$0")/.."

build="${TRELLAN_WINDOWS_BUILD:-build-win}"
TRELLAN_WINDOWS_DEPS="$(scripts/windows-deps.sh | tail -n1)"
export TRELLAN_WINDOWS_DEPS

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DTRELLAN_BUILD_BENCHMARKS=OFF \
    -DTRELLAN_WINDOWS_DEPS="$TRELLAN_WINDOWS_DEPS"
cmake --build "$build" -j"${TRELLAN_JOBS:-$(nproc)}"
(cd "$build" && cpack -G ZIP)
echo "Windows package: $(ls "$build"/Trellan_wMBus_Ethernet-*-windows.zip)"
