#!/usr/bin/env bash
# Start-up and peak memory of the Windows program under Wine, against a
# minimal Qt window built the same way (bench/minimal_window.cpp, mingw-w64,
# static Qt): both on one virtual display, alternating, each start a first
# start, Wine's server kept running across the rounds. Prints the medians and
# the ratios. Builds the program in the Windows build folder if it is not
# there yet, and the minimal window in <build>/bench-minimal.
#
#   TRELLAN_WINDOWS_BUILD   build folder (default build-win, configured by
#                           scripts/build-windows.sh)
#   TRELLAN_WINDOWS_DEPS    the Windows libraries (default ~/.cache/trellan-windows)
#   TRELLAN_BENCH_ROUNDS    start-up rounds per program (default 7)
set -euo pipefail
cd "$(dirname "$0")/.."

build="${TRELLAN_WINDOWS_BUILD:-build-win}"
rounds="${TRELLAN_BENCH_ROUNDS:-7}"
export TRELLAN_WINDOWS_DEPS="${TRELLAN_WINDOWS_DEPS:-$HOME/.cache/trellan-windows}"

for tool in cmake wine wineserver xvfb-run Xvfb xdotool python3; do
    if ! command -v "$tool" >/dev/null; then
        echo "bench-windows.sh: $tool is missing; run scripts/build-windows.sh and" \
             "scripts/install-deps.sh first." >&2
        exit 1
    fi
done
if [ ! -f "$build/CMakeCache.txt" ]; then
    echo "bench-windows.sh: $build is not configured; run scripts/build-windows.sh first." >&2
    exit 1
fi

program="$build/program/Trellan_wMBus_Ethernet.exe"
nice cmake --build "$build" -j2 --target Trellan_wMBus_Ethernet
nice cmake -S bench/windows -B "$build/bench-minimal" \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
nice cmake --build "$build/bench-minimal" -j2
minimal="$build/bench-minimal/trellan_minimal_window.exe"

echo
echo "== Start-up and peak memory under Wine: the program against a minimal Qt window =="
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
    python3 bench/windows/wine_window_timer.py --rounds "$rounds" "$program" "$minimal"
