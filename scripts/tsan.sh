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
# mapping there first, and the runtime stops with "unexpected memory mapping"
# before any test runs. The tests then run with randomisation turned off for
# their own processes (setarch -R), which leaves the rest of the system as it
# is. A container that forbids even that gets a note and no TSan run, as a
# machine without clang gets no fuzzing.
probe=(build-tsan/tests/options/options_tests --gtest_list_tests)
no_aslr=(setarch "$(uname -m)" -R)
run=()
if ! probe_output=$("${probe[@]}" 2>&1 >/dev/null); then
    # Any other failure is left for the test run to show.
    if ! grep -q 'unexpected memory mapping' <<<"$probe_output"; then
        :
    elif "${no_aslr[@]}" "${probe[@]}" >/dev/null 2>&1; then
        echo "tsan: this kernel's address-space randomisation collides with" \
            "ThreadSanitizer; running the tests with it turned off (setarch -R)."
        run=("${no_aslr[@]}")
    else
        echo "tsan: ThreadSanitizer cannot map its memory here, and randomisation cannot be" \
            "turned off (setarch -R refused); the ThreadSanitizer run is skipped." \
            "Lowering vm.mmap_rnd_bits to 28 lets it run." >&2
        exit 0
    fi
fi

"${run[@]}" ctest --preset tsan -j"$jobs"
