#!/usr/bin/env bash
# Installs what is missing, checks the format of the C++ files and the
# direction of includes, builds everything and runs the whole test suite;
# then builds the Windows program and runs its suites and its end-to-end run
# under Wine; then runs the suite again under AddressSanitizer and UBSan, the
# threaded code under ThreadSanitizer, and each fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

# Seconds, before any build: every C++ file formatted by .clang-format, and
# nothing in src/ outside the program itself including app/.
scripts/check-format.sh
scripts/check-includes.sh

# The Linux build (build), through the `linux` presets of CMakePresets.json.
cmake --preset linux
cmake --build --preset linux -j"$(nproc)"
ctest --preset linux -j"$(nproc)"

# The Windows program (build-win), its libraries built once from Debian's
# source packages and cached outside the clone; its suites and the end-to-end
# run under Wine. Wine needs neither .NET nor its HTML engine here.
export WINEDLLOVERRIDES="mscoree=;mshtml=" WINEDEBUG=-all
scripts/build-windows.sh
(cd build-win && ctest --output-on-failure --timeout 600)

# The same suite, GUI tests included, with ASan and UBSan (build-asan).
cmake --preset asan
cmake --build --preset asan -j"$(nproc)"
ctest --preset asan -j"$(nproc)"

# The version-check worker and the updater's reaper under ThreadSanitizer
# (build-tsan).
JOBS="$(nproc)" scripts/tsan.sh

# Every fuzz target for 30 seconds (build-fuzz); skipped without clang.
JOBS="$(nproc)" fuzz/run.sh 30
