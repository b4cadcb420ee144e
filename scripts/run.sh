#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. Without a
# display it runs on a virtual one, saves a screenshot of the main window as
# build/screenshot-main.png, and stops.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
# The same build folder as the test command (the `linux` preset).
cmake --preset linux
cmake --build --preset linux -j"$(nproc)" --target Trellan_wMBus_Ethernet

program=build/program/Trellan_wMBus_Ethernet
if [[ -n "${DISPLAY:-}" ]]; then
    exec "$program"
fi

echo "No display: starting the program on a virtual display for a screenshot."
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    set -e
    "$1" &
    pid=$!
    win=$(timeout 30 xdotool search --sync --onlyvisible --class Trellan_wMBus_Ethernet | head -n 1)
    sleep 1
    import -window "$win" build/screenshot-main.png
    kill "$pid"
    wait "$pid" || true
' _ "$program"
echo "Screenshot saved: build/screenshot-main.png"
