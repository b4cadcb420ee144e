#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite;
# then builds the Windows program and runs its suites and its end-to-end run
# under Wine; then runs the suite again under AddressSanitizer and UBSan, and
# each fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" --timeout 300)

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

# Every fuzz target for 30 seconds (build-fuzz); skipped without clang.
JOBS="$(nproc)" fuzz/run.sh 30
