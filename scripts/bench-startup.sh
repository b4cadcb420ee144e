#!/usr/bin/env bash
# The start-up benchmark on its own: builds the Release program of this tree
# and of an earlier revision, then times, side by side on a virtual display,
#   1. this program against a bare Qt window (goal: at most 1.15 times), and
#   2. this program against the earlier revision's (goal: at most 1.02 times),
# each as the median of the ratios of at least 25 pairs of starts. Run it on
# an otherwise idle machine: a busy one moves the ratios by several percent.
#
#   scripts/bench-startup.sh [REVISION]   (default: HEAD~1)
#
# TRELLAN_BENCH_BUILD: build folder of this tree (default build-bench)
# TRELLAN_BENCH_ROUNDS: pairs per comparison (default 25, never fewer)
set -euo pipefail
cd "$(dirname "$0")/.."

revision=${1:-HEAD~1}
build=${TRELLAN_BENCH_BUILD:-build-bench}
rounds=${TRELLAN_BENCH_ROUNDS:-25}
if ((rounds < 25)); then rounds=25; fi
previous="$build-previous"

for tool in cmake xvfb-run Xvfb git; do
    if ! command -v "$tool" >/dev/null; then
        echo "bench-startup.sh: $tool is missing; run scripts/install-deps.sh first." >&2
        exit 1
    fi
done
commit=$(git rev-parse --verify "$revision^{commit}")

targets=(Trellan_wMBus_Ethernet trellan_languages)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" trellan_minimal_window \
    trellan_window_timer

# The earlier revision from git itself, in a work tree of its own beside the
# build, so nothing of this tree's changes leaks into it.
if [[ "$(git -C "$previous/src" rev-parse HEAD 2>/dev/null)" != "$commit" ]]; then
    git worktree remove --force "$previous/src" 2>/dev/null || rm -rf "$previous/src"
    git worktree prune
    git worktree add --detach "$previous/src" "$commit" >/dev/null
fi
cmake -S "$previous/src" -B "$previous/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    >/dev/null
cmake --build "$previous/build" -j"$(nproc)" --target "${targets[@]}"

timer=(xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$build/bench/trellan_window_timer"
       --rounds "$rounds")
echo
echo "== Start-up: this program against a bare Qt window =="
"${timer[@]}" --goal 1.15 "$build/program/Trellan_wMBus_Ethernet" \
    "$build/bench/trellan_minimal_window"
echo
echo "== Start-up: this program against $revision ($(git rev-parse --short "$commit")) =="
"${timer[@]}" --goal 1.02 "$build/program/Trellan_wMBus_Ethernet" \
    "$previous/build/program/Trellan_wMBus_Ethernet"
