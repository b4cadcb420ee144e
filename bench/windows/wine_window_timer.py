#!/usr/bin/env python3
"""Start-up benchmark of Windows programs under Wine, on the X display in DISPLAY.

  wine_window_timer.py [--rounds N] PROGRAM.exe BASELINE.exe

The Wine counterpart of bench/window_timer.cpp: starts the two programs
alternately, each from a fresh copy of its folder (the .exe and its LANGUAGE
folder, if any), so that every start is a first start, and measures the time
from `wine <exe>` until the program's first top-level window is mapped, and
the peak resident memory (VmHWM) of its process once the window is up. Prints
the medians and the ratio program / baseline.

Both run in one private copy of the Wine prefix whose wineserver is kept
running (`wineserver -p`) with one unmeasured start of each first, so that
the figures hold the programs' own start-up and not Wine's.
"""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

TIMEOUT = 60.0


def visible_window(env, wm_class):
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", wm_class],
                       env=env, capture_output=True, text=True)
    return r.stdout.split()


def peak_kb(pid):
    try:
        with open(f"/proc/{pid}/status", encoding="ascii") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def one_start(exe, env):
    """Seconds until the first window of a fresh copy of exe is mapped; peak KiB."""
    with tempfile.TemporaryDirectory(prefix="trellan-wine-bench-") as folder:
        copy = os.path.join(folder, os.path.basename(exe))
        shutil.copy2(exe, copy)
        languages = os.path.join(os.path.dirname(exe), "LANGUAGE")
        if os.path.isdir(languages):
            shutil.copytree(languages, os.path.join(folder, "LANGUAGE"))
        # Wine names the X windows' class after the .exe, in lower case.
        wm_class = os.path.basename(exe).lower()
        check_clear(env, wm_class)
        start = time.monotonic()
        proc = subprocess.Popen(["wine", copy], cwd=folder, env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            while not visible_window(env, wm_class):
                if proc.poll() is not None:
                    raise RuntimeError(f"{exe} ended with status {proc.returncode} "
                                       "before it showed a window")
                if time.monotonic() - start > TIMEOUT:
                    raise RuntimeError(f"{exe} showed no window in {TIMEOUT:.0f} s")
                time.sleep(0.005)
            elapsed = time.monotonic() - start
            time.sleep(0.3)  # the first paint, as window_timer's settle time
            memory = peak_kb(proc.pid)
        finally:
            proc.send_signal(signal.SIGTERM)
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        wait_gone(env, wm_class)
    return elapsed, memory


def check_clear(env, wm_class):
    if visible_window(env, wm_class):
        raise RuntimeError(f"a window of {wm_class} is still on the display")


def wait_gone(env, wm_class):
    deadline = time.monotonic() + TIMEOUT
    while visible_window(env, wm_class) and time.monotonic() < deadline:
        time.sleep(0.02)


def private_prefix(work):
    """A copy of the user's Wine prefix (quick), or a new one (slow)."""
    prefix = os.path.join(work, "wineprefix")
    source = os.environ.get("WINEPREFIX") or os.path.expanduser("~/.wine")
    if os.path.isfile(os.path.join(source, "system.reg")):
        subprocess.run(["cp", "-a", source, prefix], check=True)
    return prefix


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("program")
    parser.add_argument("baseline")
    args = parser.parse_args()
    for tool in ("wine", "wineserver", "xdotool"):
        if not shutil.which(tool):
            print(f"wine_window_timer: {tool} is missing", file=sys.stderr)
            return 1
    if not os.environ.get("DISPLAY"):
        print("wine_window_timer: no DISPLAY", file=sys.stderr)
        return 1

    with tempfile.TemporaryDirectory(prefix="trellan-wine-bench-") as work:
        env = dict(os.environ, WINEPREFIX=private_prefix(work), WINEDEBUG="-all",
                   WINEDLLOVERRIDES="mscoree,mshtml=")
        subprocess.run(["wineboot", "-i"], env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        server = subprocess.Popen(["wineserver", "-p"], env=env)
        try:
            names = ("program", "minimal")
            times = {n: [] for n in names}
            memory = {n: [] for n in names}
            for exe in (args.program, args.baseline):
                one_start(exe, env)  # unmeasured: Wine's first loads of its DLLs
            for r in range(args.rounds):
                for name, exe in zip(names, (args.program, args.baseline)):
                    elapsed, kb = one_start(exe, env)
                    times[name].append(elapsed * 1000)
                    memory[name].append(kb)
                print(f"round {r + 1}: program {times['program'][-1]:.0f} ms, "
                      f"minimal {times['minimal'][-1]:.0f} ms", flush=True)
        finally:
            subprocess.run(["wineserver", "-k"], env=env)
            server.wait()

    t_prog, t_min = (statistics.median(times[n]) for n in names)
    m_prog, m_min = (statistics.median(memory[n]) for n in names)
    print()
    print(f"Under Wine, {args.rounds} rounds, medians (each start a first start):")
    print(f"  start-up to first window  program {t_prog:7.0f} ms   minimal {t_min:7.0f} ms"
          f"   ratio {t_prog / t_min:.2f}")
    if m_prog and m_min:
        print(f"  peak resident memory      program {m_prog / 1024:7.1f} MiB  "
              f"minimal {m_min / 1024:7.1f} MiB  ratio {m_prog / m_min:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
