#!/usr/bin/env bash
# Builds the fuzz targets with clang in build-fuzz and runs each one for a
# bounded time (seconds, default 30) from its seed corpus. Skips, with a note,
# where clang or libFuzzer is missing. Fails when a target finds anything.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
jobs=${JOBS:-2}

if ! command -v clang++ >/dev/null ||
    ! compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null; then
    echo "fuzz: clang or libFuzzer (libclang-rt-dev) not installed; fuzzing skipped"
    exit 0
fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTRELLAN_FUZZ=ON -DTRELLAN_BUILD_GUI=OFF -DBUILD_TESTING=OFF -DTRELLAN_BUILD_BENCHMARKS=OFF \
    >/dev/null
targets=(fuzz_language_file fuzz_settings_file fuzz_pargen_image fuzz_text_to_int
    fuzz_valid_ip fuzz_version_answer fuzz_fleet_sheet)
cmake --build build-fuzz -j"$jobs" --target "${targets[@]}"

mkdir -p build-fuzz/logs build-fuzz/artifacts
status=0
for t in "${targets[@]}"; do
    # New inputs go to the build folder's corpus; the seeds in git stay as they are.
    mkdir -p "build-fuzz/corpus/$t"
    log="build-fuzz/logs/$t.log"
    if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        "build-fuzz/fuzz/$t" -max_total_time="$seconds" -print_final_stats=1 \
        -rss_limit_mb=2048 -timeout=10 -artifact_prefix="build-fuzz/artifacts/$t-" \
        "build-fuzz/corpus/$t" "fuzz/corpus/$t" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "fuzz: $t ran ${seconds} s, ${runs:-?} executions, nothing found"
    else
        echo "fuzz: $t FOUND A FAULT; see $log and build-fuzz/artifacts/" >&2
        tail -n 40 "$log" >&2
        status=1
    fi
done
exit $status
