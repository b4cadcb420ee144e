#!/usr/bin/env bash
# Builds the Release configuration and runs every benchmark: start-up time and
# peak memory of the program against a minimal Qt window on a virtual display,
# then the Google Benchmarks (Update Device image build and save, ping check of
# 127.0.0.1). Writes nothing but its build folder and temporary folders.
#
# TRELLAN_BENCH_BUILD: build folder (default build-bench)
# TRELLAN_BENCH_ROUNDS: start-up rounds per program (default 25)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${TRELLAN_BENCH_BUILD:-build-bench}
rounds=${TRELLAN_BENCH_ROUNDS:-25}

for tool in cmake xvfb-run Xvfb; do
    if ! command -v "$tool" >/dev/null; then
        echo "bench.sh: $tool is missing; run scripts/install-deps.sh first." >&2
        exit 1
    fi
done

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target \
    Trellan_wMBus_Ethernet trellan_languages trellan_minimal_window trellan_window_timer trellan_bench \
    trellan trellan_minimal_writer trellan_cli_bench

echo
echo "== Start-up and peak memory: the program against a minimal Qt window =="
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
    "$build/bench/trellan_window_timer" --rounds "$rounds" \
    "$build/program/Trellan_wMBus_Ethernet" "$build/bench/trellan_minimal_window"

echo
echo "== Update Device image and ping check =="
"$build/bench/trellan_bench"

echo
echo "== Console program: list against ls, import and image against a minimal writer =="
"$build/bench/trellan_cli_bench"
