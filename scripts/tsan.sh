#!/usr/bin/env bash
# Builds (build-tsan) and runs, under ThreadSanitizer, the tests of the code
# that runs threads: the version-check worker and the reaper of an updater
# left running at its time-out. The `tsan` presets of CMakePresets.json say
# which targets and which tests. Fails on the first race or lock misuse.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-$(nproc)}

cmake --preset tsan >/dev/null
cmake --build --preset tsan -j"$jobs"

# ThreadSanitizer keeps its shadow memory at fixed addresses. Kernels that
# randomise more of the address space (vm.mmap_rnd_bits above 28) can put a
# mapping there first, and the runtime then stops, some runs and not others,
# with "unexpected memory mapping" before any test runs. So the tests run with
# randomisation turned off for their own processes (setarch -R), which leaves
# the rest of the system as it is. Where that is refused (some containers),
# they run as they are, unless TSan cannot start at all: then the run is
# skipped with a note, as fuzzing is on a machine without clang.
no_aslr=(setarch "$(uname -m)" -R)
run=()
if "${no_aslr[@]}" true 2>/dev/null; then
    run=("${no_aslr[@]}")
elif ! probe=$(build-tsan/tests/options/options_tests --gtest_list_tests 2>&1 >/dev/null) &&
    grep -q 'unexpected memory mapping' <<<"$probe"; then
    echo "tsan: ThreadSanitizer cannot map its memory here, and address-space" \
        "randomisation cannot be turned off (setarch -R refused); the ThreadSanitizer" \
        "run is skipped. Lowering vm.mmap_rnd_bits to 28 lets it run." >&2
    exit 0
fi

"${run[@]}" ctest --preset tsan -j"$jobs"
