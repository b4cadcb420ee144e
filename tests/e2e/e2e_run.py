#!/usr/bin/env python3
"""End-to-end run of the real program on a private Xvfb display.

Drives the windows as a user would, with real input events (xdotool), checks
the files the program writes, and saves a screenshot of every window. The
controls are found by their fixed positions in their windows.

Exit status: 0 passed, 1 failed, 77 skipped (a tool or ICMP is unavailable).
"""

import argparse
import csv
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

SKIP = 77
APP_CLASS = "Trellan_wMBus_Ethernet"
WAIT = 30.0  # upper bound of every single wait; normally far shorter

MAIN_TITLE = "Configurator SW48213"
NEW_TITLE = "Create New Configuration"
OPEN_TITLE = "Open Configuration"
PARGEN_TITLE = "Set Communication"
BOOT_TITLE = "Update Firmware from Ethernet (UDP)"
OPTIONS_TITLE = "Software Options"
OPTIONS_TITLE_IT = "Opzioni software"
NEW_TITLE_IT = "Crea nuova configurazione"
ABOUT_TITLE = "About..."
BOX_TITLE = "SW48213"

# ParGen.xml after the run's communication settings: 127.1.2.3, mask
# 255.255.0.0, gateway 127.1.2.254 ticked, mode S.
EXPECTED_PARGEN = {
    "wMBus_Mode": "0", "Ethernet_IP1": "127", "Ethernet_IP2": "1", "Ethernet_IP3": "2",
    "Ethernet_IP4": "3", "Ethernet_SM1": "255", "Ethernet_SM2": "255",
    "Ethernet_SM3": "0", "Ethernet_SM4": "0", "Ethernet_GAT1": "127",
    "Ethernet_GAT2": "1", "Ethernet_GAT3": "2", "Ethernet_GAT4": "254",
    "Ethernet_EN_GAT": "1",
}

# Main window (client coordinates): centres of the buttons.
BTN_NEW = (165, 130)
BTN_OPEN = (343, 130)
BTN_PRM_GEN = (165, 174)
BTN_CREATE_BIN = (165, 218)
BTN_INFO = (541, 33)
BTN_OPZ = (599, 33)

# Communication settings, both groups expanded: GB_wMBus at (8, 70) is 58
# high, GB_Ethernet at (8, 143); fields are 60 x 21 inside the group.
GB_ETH_TOP = 143
E_ETH_IP1 = (8 + 16 + 30, GB_ETH_TOP + 43 + 10)
CB_ETH_EN_GAT = (8 + 16 + 7, GB_ETH_TOP + 134 + 8)
E_ETH_GAT1 = (8 + 16 + 30, GB_ETH_TOP + 154 + 10)
BTN_WMBUS_TOGGLE = (8 + 280 + 5, 70 + 10 + 5)
BTN_ETH_TOGGLE = (8 + 280 + 5, GB_ETH_TOP + 10 + 5)
PARGEN_OK = (71 + 56, GB_ETH_TOP + 190 + 13 + 14)
# OK stands that far above the dialog's bottom, which moves down by the
# network findings' note.
PARGEN_OK_ABOVE_BOTTOM = 387 - PARGEN_OK[1]

# Device update dialog (client 350 x 233, button panel 40 high at the bottom).
E_IP1 = (35 + 20, 97 + 10)
BTN_PING = (35 + 50, 155 + 12)
LPING_AREA = (151, 155, 350, 185)  # left, top, right, bottom
BTN_NEXT = (134 + 55, 233 - 40 + 6 + 12)
# Execute stands in the button panel at the bottom of page 2, which grows by
# the update summary: its place is taken from the window's height.
BTN_UPDATE_LEFT = 16 + 100
BTN_UPDATE_ABOVE_BOTTOM = 40 - 6 - 12

# Software options: the pages of the tab control start at (2, 94); slot k
# (from 0) has its 48 x 48 flag at column 24 / 264, rows 32, 86, 140.
def flag_centre(slot):
    return (2 + (24, 264)[slot // 3] + 24, 94 + (32, 86, 140)[slot % 3] + 24)


TAB_CONNECTION = (145, 82)
OPTIONS_OK = (140 + 55, 373 - 40 + 6 + 14)

# Information window.
ABOUT_OK = (32 + 40, 115 + 11)

LANGUAGES_SORTED = ["Deutsch", "English", "Español", "Français", "Italiano"]


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Session:
    """One Xvfb display and the program instances started on it."""

    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.prog_dir = os.path.join(work, "program")
        self.out = args.out
        self.xvfb = None
        self.app = None
        self.env = None
        self.known = set()

    # --- display and program -------------------------------------------
    def start_display(self):
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        deadline = time.monotonic() + WAIT
        with os.fdopen(read_fd, "rb") as pipe:
            while not number.endswith(b"\n") and time.monotonic() < deadline:
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        check(number.strip().isdigit(), "Xvfb did not report its display number")
        display = ":" + number.decode().strip()
        runtime = os.path.join(self.work, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        self.env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb",
                        XDG_RUNTIME_DIR=runtime)
        self.env.pop("WAYLAND_DISPLAY", None)
        print("display", display)

    def start_program(self, stderr=subprocess.DEVNULL):
        exe = os.path.join(self.prog_dir, os.path.basename(self.args.program))
        self.app = subprocess.Popen([exe], cwd=self.work, env=self.env,
                                    stdout=subprocess.DEVNULL, stderr=stderr)
        self.known = set()
        main = self.wait_window(MAIN_TITLE, "the main window")
        return main

    def wait_program_end(self):
        try:
            self.app.wait(timeout=WAIT)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end after its window was closed")
        check(self.app.returncode == 0,
              f"the program ended with status {self.app.returncode}")
        self.app = None

    def stop(self):
        for proc in (self.app, self.xvfb):
            if proc and proc.poll() is None:
                proc.send_signal(signal.SIGTERM)
                try:
                    proc.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()

    # --- xdotool --------------------------------------------------------
    def xdo(self, *args):
        r = subprocess.run(["xdotool", *map(str, args)], env=self.env, capture_output=True,
                           text=True, timeout=WAIT)
        return r.stdout

    def visible_windows(self):
        out = self.xdo("search", "--onlyvisible", "--class", APP_CLASS)
        return [w for w in out.split() if w.isdigit()]

    def height_of(self, wid):
        out = self.xdo("getwindowgeometry", "--shell", wid)
        return int(dict(line.split("=", 1) for line in out.split())["HEIGHT"])

    def pargen_ok(self, par):
        """Where OK is in the communication settings dialog."""
        return (PARGEN_OK[0], self.height_of(par) - PARGEN_OK_ABOVE_BOTTOM)

    def execute_button(self, boot):
        """Where Execute is on page 2 of the update dialog."""
        return (BTN_UPDATE_LEFT, self.height_of(boot) - BTN_UPDATE_ABOVE_BOTTOM)

    def name_of(self, wid):
        return self.xdo("getwindowname", wid).rstrip("\n")

    def wait_window(self, title, what, exact=False):
        """A newly shown window whose title holds (or equals) title."""
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            for wid in self.visible_windows():
                if wid in self.known:
                    continue
                name = self.name_of(wid)
                if (name == title) if exact else (title in name):
                    self.known.add(wid)
                    self.wait_painted(wid)
                    return wid
            time.sleep(0.05)
        names = [self.name_of(w) for w in self.visible_windows()]
        raise Failure(f"{what} ({title!r}) did not appear; visible: {names}")

    def wait_message_box(self, what):
        # Message boxes carry the program's code as their title.
        return self.wait_window(BOX_TITLE, what, exact=True)

    def wait_gone(self, wid, what):
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            if wid not in self.visible_windows():
                self.known.discard(wid)
                return
            time.sleep(0.05)
        raise Failure(f"{what} did not close")

    def wait_focus(self, wid):
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            if self.xdo("getwindowfocus").strip() == wid:
                return
            time.sleep(0.05)
        raise Failure(f"window {self.name_of(wid)!r} never got the keyboard focus")

    def wait_title(self, wid, title):
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            if self.name_of(wid) == title:
                return
            time.sleep(0.05)
        raise Failure(f"window title is {self.name_of(wid)!r}, expected {title!r}")

    def click(self, wid, at):
        self.xdo("mousemove", "--window", wid, at[0], at[1], "click", "1")
        # Park the pointer off every window so that no tool-tip opens.
        self.xdo("mousemove", 1, 1)

    def click_field_and_type(self, wid, at, text):
        self.click(wid, at)
        self.xdo("key", "ctrl+a")
        self.xdo("type", "--delay", 30, text)

    def key_to(self, wid, key):
        """A key for window wid, typed while it has the focus."""
        self.wait_focus(wid)
        self.xdo("key", key)

    def answer_box(self, wid, key, what):
        self.key_to(wid, key)
        self.wait_gone(wid, what)

    # --- pictures -------------------------------------------------------
    def grab(self, wid):
        r = subprocess.run(["import", "-window", wid, "-depth", "8", "ppm:-"], env=self.env,
                           capture_output=True, timeout=WAIT)
        return r.stdout if r.returncode == 0 else b""

    def wait_painted(self, wid):
        """Waits until two grabs in a row agree: the window has been drawn."""
        previous = None
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            data = self.grab(wid)
            if data and data == previous:
                return data
            previous = data
            time.sleep(0.1)
        return previous

    def screenshot(self, wid, name):
        self.wait_painted(wid)
        path = os.path.join(self.out, name + ".png")
        subprocess.run(["import", "-window", wid, path], env=self.env, check=True,
                       timeout=WAIT)
        print("screenshot", path)

    def save_screen(self, name):
        """The whole display, to show what the run saw when it failed."""
        if self.env:
            path = os.path.join(self.out, name + ".png")
            subprocess.run(["import", "-window", "root", path], env=self.env, timeout=WAIT)
            print("screen saved:", path)

    def count_colour(self, wid, area, rgb):
        """Pixels of area near colour rgb; text edges are blended, so near."""
        width, height, pixels = parse_ppm(self.grab(wid))
        left, top, right, bottom = area
        hits = 0
        for y in range(top, min(bottom, height)):
            row = y * width * 3
            for x in range(left, min(right, width)):
                p = pixels[row + 3 * x: row + 3 * x + 3]
                if len(p) == 3 and all(abs(p[i] - rgb[i]) <= 40 for i in range(3)):
                    hits += 1
        return hits


def run_session(session, steps, failure_shot="failure"):
    """Runs `steps`, then stops the session whatever happened; a Failure is
    reported with a screenshot named `failure_shot`. Returns the exit status."""
    try:
        steps()
    except Failure as e:
        print("FAILED:", e)
        session.save_screen(failure_shot)
        return 1
    finally:
        session.stop()
    return 0


def parse_ppm(data):
    if not data.startswith(b"P6"):
        return 0, 0, b""
    fields = []
    pos = 2
    while len(fields) < 3:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(int(data[pos:end]))
        pos = end
    pos += 1
    return fields[0], fields[1], data[pos:]


def check_bank_bin(plant):
    """bank.bin of `plant` after the run's communication settings: 2048 bytes,
    the IP 127.1.2.3 at offset 40 and the byte sum at 2044."""
    with open(os.path.join(plant, "bin", "bank.bin"), "rb") as f:
        image = f.read()
    check(len(image) == 2048, f"bank.bin has {len(image)} bytes, expected 2048")
    check(list(image[40:44]) == [127, 1, 2, 3],
          f"bank.bin bytes 40..43 are {list(image[40:44])}, expected the IP 127.1.2.3")
    check(int.from_bytes(image[2044:], "little") == sum(image[:2044]) & 0xFFFFFFFF,
          "the checksum at 2044 is not the byte sum of the image")


def wait_journal_row(plant, want_verification):
    """After Execute: journal.csv of `plant` gains one row whose verification
    is `want_verification`, and report.html holds it."""
    journal = os.path.join(plant, "journal.csv")
    deadline = time.monotonic() + WAIT + 60
    rows = []
    while time.monotonic() < deadline:
        if os.path.exists(journal):
            with open(journal, encoding="utf-8-sig", newline="") as f:
                rows = list(csv.DictReader(f))
            if rows:
                break
        time.sleep(0.1)
    check(len(rows) == 1, f"journal.csv holds {len(rows)} rows after one Execute")
    row = rows[0]
    check(row["verification"] == want_verification and row["exit_code"] == "0",
          f"the journal row says {row}, expected exit code 0 and {want_verification!r}")
    check(row["address"] == "127.1.2.3" and len(row["image_sha256"]) == 64,
          f"the journal row does not describe the image sent: {row}")
    report = os.path.join(plant, "report.html")
    deadline = time.monotonic() + WAIT
    while not os.path.exists(report) and time.monotonic() < deadline:
        time.sleep(0.05)
    with open(report, encoding="utf-8") as f:
        html = f.read()
    check(row["image_sha256"] in html and "<script" not in html,
          "report.html does not hold the update, or holds a script")


def write_fleet_sheet(folder):
    """A sheet of two devices as a spreadsheet program writes it (byte-order
    mark, semicolons, CR LF); the console program's import makes Hall 1 and
    Hall 2 of it. Returns its path."""
    sheet = os.path.join(folder, "plant.csv")
    with open(sheet, "wb") as f:
        f.write("\ufeffname;mode;ip;mask;gateway\r\n"
                "Hall 1;T;10.20.1.11;255.255.255.0;10.20.1.1\r\n"
                "Hall 2;S;10.20.1.12;255.255.255.0;\r\n".encode("utf-8"))
    return sheet


def read_xml_values(path):
    root = ET.parse(path).getroot()
    return root, {child.tag: (child.text or "") for child in root}


def settings_of(path):
    root, _ = read_xml_values(path)
    return {
        "projectname": root.findtext("lastproj/projectname"),
        "ipaddress": root.findtext("lastipadd/ipaddress"),
        "language": root.findtext("lastlang/language"),
    }


UPDATER = """#!/bin/sh
# Stand-in for the external updater: records its arguments, one per line,
# then takes a few seconds, as the real one does.
for a in "$@"; do printf '%s\\n' "$a"; done > "$(dirname "$0")/updater-args.txt"
sleep 3
"""


def report_screenshot(report, out):
    """The handover report as a browser shows it, to `out` (PNG), with the
    system's headless Chromium; nothing when there is none."""
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        print("no chromium: no picture of the report")
        return
    with tempfile.TemporaryDirectory(prefix="trellan-chromium-") as profile:
        flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--hide-scrollbars", f"--user-data-dir={profile}",
                 "--window-size=820,1100", f"--screenshot={out}"]
        # Chromium's sandbox refuses to start as root; users never are.
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            flags.append("--no-sandbox")
        subprocess.run([chromium, *flags, "file://" + report], check=True, timeout=120,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    print("screenshot", out)


def run(s):
    prog = s.prog_dir
    projects = os.path.join(prog, "PROJECTS")
    plant = os.path.join(projects, "Plant A")
    settings = os.path.join(prog, "Trellan.xml")
    args_file = os.path.join(prog, "updater-args.txt")

    # 1. First start in a fresh folder.
    main = s.start_program()
    for folder in ("MASTER", "PROJECTS", "LANGUAGE"):
        check(os.path.isdir(os.path.join(prog, folder)), f"{folder} was not created")
    check(os.listdir(projects) == [], "PROJECTS is not empty at the first start")
    s.screenshot(main, "main-first-start")

    # 2. New configuration "Plant A", confirmed with Return.
    s.click(main, BTN_NEW)
    new = s.wait_window(NEW_TITLE, "the new-configuration dialog")
    s.wait_focus(new)
    s.xdo("type", "--delay", 30, "Plant A")
    s.screenshot(new, "new-configuration")
    s.key_to(new, "Return")
    s.wait_gone(new, "the new-configuration dialog")
    check(os.path.isdir(os.path.join(plant, "bin")), "PROJECTS/Plant A/bin was not created")
    s.screenshot(main, "main-configuration-open")

    # 3. Communication settings: a wrong octet first, then valid values.
    s.click(main, BTN_PRM_GEN)
    par = s.wait_window(PARGEN_TITLE, "the communication settings dialog")
    s.screenshot(par, "communication-expanded")
    s.click_field_and_type(par, E_ETH_IP1, "300")
    s.click(par, s.pargen_ok(par))
    box = s.wait_message_box("the octet error box")
    s.screenshot(box, "message-octet-error")
    s.answer_box(box, "Return", "the octet error box")
    check(not os.path.exists(os.path.join(plant, "ParGen.xml")),
          "ParGen.xml was written although an octet was wrong")
    # The full stop moves on to the next octet field, mask fields included.
    s.click_field_and_type(par, E_ETH_IP1, "127.1.2.3.255.255.0.0")
    s.click(par, CB_ETH_EN_GAT)
    # A gateway outside the subnet is explained under the groups; the note
    # goes again when the gateway is mended.
    s.click_field_and_type(par, E_ETH_GAT1, "127.9.2.254")
    s.screenshot(par, "communication-findings")
    s.click_field_and_type(par, E_ETH_GAT1, "127.1.2.254")
    s.click(par, BTN_ETH_TOGGLE)
    s.click(par, BTN_WMBUS_TOGGLE)
    s.screenshot(par, "communication-collapsed")
    s.click(par, BTN_WMBUS_TOGGLE)
    s.click(par, BTN_ETH_TOGGLE)
    s.screenshot(par, "communication-filled")
    s.click(par, s.pargen_ok(par))
    s.wait_gone(par, "the communication settings dialog")
    _, values = read_xml_values(os.path.join(plant, "ParGen.xml"))
    check(values == EXPECTED_PARGEN, f"ParGen.xml holds {values}, expected {EXPECTED_PARGEN}")

    # 4. Update Device builds bank.bin before the update dialog opens.
    s.click(main, BTN_CREATE_BIN)
    boot = s.wait_window(BOOT_TITLE, "the device update dialog")
    check_bank_bin(plant)

    # 5. Address, ping of loopback only, Next, Execute with the stand-in.
    s.screenshot(boot, "update-page1-prefilled")
    s.click_field_and_type(boot, E_IP1, "127.0.0.1")
    s.click(boot, BTN_PING)
    deadline = time.monotonic() + WAIT
    found = False
    while time.monotonic() < deadline:
        if s.count_colour(boot, LPING_AREA, (0, 128, 0)) > 20:
            found = True
            break
        check(s.count_colour(boot, LPING_AREA, (255, 0, 0)) == 0,
              "the ping of 127.0.0.1 failed (red result)")
        time.sleep(0.1)
    check(found, "\"Device Found!\" did not appear after the ping of 127.0.0.1")
    s.screenshot(boot, "update-page1-found")
    s.click(boot, BTN_NEXT)
    s.screenshot(boot, "update-page2")
    check(not any(s.name_of(w) == APP_CLASS for w in s.visible_windows()),
          "Next after a successful ping showed a message")
    s.click(boot, s.execute_button(boot))
    deadline = time.monotonic() + WAIT
    while not os.path.exists(args_file) and time.monotonic() < deadline:
        time.sleep(0.05)
    check(os.path.exists(args_file), "the updater was not started")
    time.sleep(0.2)  # the stand-in writes its few lines at once
    with open(args_file, encoding="utf-8") as f:
        got = f.read().splitlines()
    want = ["127.0.0.1", "2007", "FW", "FR", "PW", "PR",
            os.path.join(prog, "MASTER", "sim48213.sim"),
            os.path.join(plant, "bin", "bank.bin")]
    check(got == want, f"updater arguments {got}, expected {want}")
    # While the updater runs, page 2 says so, with the seconds counting.
    time.sleep(1.6)
    check(s.count_colour(boot, (0, 190, 350, s.height_of(boot) - 40), (60, 60, 60)) > 20,
          "nothing on page 2 says that the updater runs")
    s.screenshot(boot, "update-updater-running")
    # The stand-in ends with 0: the device would be checked where its
    # settings put it (127.1.2.3), but loopback is this computer, whose answer
    # is never the device's: the verdict is "not verified", in amber.
    wait_journal_row(plant, "this computer")
    time.sleep(0.3)
    check(s.count_colour(boot, (0, 190, 350, s.height_of(boot) - 40), (160, 96, 0)) > 20,
          "no amber verdict on page 2 after an update checked at this computer's address")
    s.screenshot(boot, "update-verdict")
    report_screenshot(os.path.join(plant, "report.html"), os.path.join(s.out, "report.png"))
    s.key_to(boot, "Escape")
    s.wait_gone(boot, "the device update dialog")

    # 6. Options: Italiano (slot of its place in the sorted list), OK; the
    # next dialog opens in Italian; then back to English.
    italiano = LANGUAGES_SORTED.index("Italiano")
    english = LANGUAGES_SORTED.index("English")
    s.click(main, BTN_OPZ)
    opt = s.wait_window(OPTIONS_TITLE, "the options dialog")
    s.screenshot(opt, "options-language")
    s.click(opt, flag_centre(italiano))
    box = s.wait_message_box("the language question")
    s.screenshot(box, "message-language-question")
    s.answer_box(box, "y", "the language question")
    s.wait_title(opt, OPTIONS_TITLE_IT)
    s.screenshot(opt, "options-language-italiano")
    s.click(opt, OPTIONS_OK)
    s.wait_gone(opt, "the options dialog")
    check(settings_of(settings)["language"] == "Italiano",
          "OK of the options did not store Italiano")
    s.screenshot(main, "main-italiano")
    s.click(main, BTN_NEW)
    new = s.wait_window(NEW_TITLE_IT, "the new-configuration dialog in Italian")
    s.key_to(new, "Escape")
    s.wait_gone(new, "the new-configuration dialog")

    s.click(main, BTN_OPZ)
    opt = s.wait_window(OPTIONS_TITLE_IT, "the options dialog in Italian")
    s.click(opt, flag_centre(english))
    box = s.wait_message_box("the language question")
    # Qt's Yes is "Sì" in Italian, so "y" is no shortcut: Enter takes the
    # preselected Yes.
    s.answer_box(box, "Return", "the language question")
    s.wait_title(opt, OPTIONS_TITLE)
    s.click(opt, TAB_CONNECTION)
    s.screenshot(opt, "options-connection")
    s.click(opt, OPTIONS_OK)
    s.wait_gone(opt, "the options dialog")
    check(settings_of(settings)["language"] == "English",
          "OK of the options did not store English")

    # The information window and the open dialog, for their pictures.
    s.click(main, BTN_INFO)
    about = s.wait_window(ABOUT_TITLE, "the information window")
    s.screenshot(about, "information")
    s.click(about, ABOUT_OK)
    s.wait_gone(about, "the information window")
    s.click(main, BTN_OPEN)
    opn = s.wait_window(OPEN_TITLE, "the open-configuration dialog")
    s.screenshot(opn, "open-configuration")
    s.key_to(opn, "Return")  # OK keeps Plant A, the preselected entry
    s.wait_gone(opn, "the open-configuration dialog")
    s.screenshot(main, "main")

    # 7. The close box writes the settings.
    os.remove(settings)
    subprocess.run([s.args.closer, main], env=s.env, check=True, timeout=WAIT)
    s.wait_program_end()
    saved = settings_of(settings)
    check(saved == {"projectname": "Plant A", "ipaddress": "127.0.0.1", "language": "English"},
          f"Trellan.xml after closing holds {saved}")

    # A sheet of two devices becomes configurations through the console
    # program lying beside the window program, while the windows are closed.
    sheet = write_fleet_sheet(s.work)
    cli = os.path.join(prog, os.path.basename(s.args.cli))
    imported = subprocess.run([cli, "import", sheet], capture_output=True, timeout=WAIT)
    check(imported.returncode == 0,
          f"trellan import ended with {imported.returncode}: {imported.stderr!r}")
    listed = subprocess.run([cli, "list"], capture_output=True, timeout=WAIT)
    check(listed.stdout == b"Hall 1\nHall 2\nPlant A\n", f"trellan list gave {listed.stdout!r}")
    check(settings_of(settings)["projectname"] == "Plant A", "trellan changed Trellan.xml")

    # Second start: Plant A is open again, so Set Communication opens its
    # dialog instead of the "Project not Valid" box.
    main = s.start_program()
    s.click(main, BTN_PRM_GEN)
    deadline = time.monotonic() + WAIT
    opened = None
    while opened is None and time.monotonic() < deadline:
        for wid in s.visible_windows():
            name = s.name_of(wid)
            check(name != APP_CLASS, "Set Communication showed an error box after restart")
            if name == PARGEN_TITLE:
                opened = wid
        time.sleep(0.05)
    check(opened is not None, "Set Communication did not open after restart")
    s.known.add(opened)
    s.key_to(opened, "Escape")
    s.wait_gone(opened, "the communication settings dialog")
    # The open dialog lists the imported configurations first: the first
    # entry, chosen with Home and Return, is the one the sheet made.
    s.click(main, BTN_OPEN)
    opn = s.wait_window(OPEN_TITLE, "the open-configuration dialog")
    s.screenshot(opn, "open-configuration-after-import")
    s.key_to(opn, "Home")
    s.key_to(opn, "Return")
    s.wait_gone(opn, "the open-configuration dialog")
    subprocess.run([s.args.closer, main], env=s.env, check=True, timeout=WAIT)
    s.wait_program_end()
    chosen = settings_of(settings)["projectname"]
    check(chosen == "Hall 1", f"the open dialog's first entry was {chosen!r}, not the imported Hall 1")


def run_signals(s):
    """A log-out or kill ends the program as its close box does: settings written."""
    settings = os.path.join(s.prog_dir, "Trellan.xml")
    for sig, dialog_open in ((signal.SIGTERM, True), (signal.SIGINT, False),
                             (signal.SIGHUP, False)):
        name = "Plant " + sig.name
        main = s.start_program()
        s.click(main, BTN_NEW)
        new = s.wait_window(NEW_TITLE, "the new-configuration dialog")
        s.wait_focus(new)
        s.xdo("type", "--delay", 30, name)
        s.key_to(new, "Return")
        s.wait_gone(new, "the new-configuration dialog")
        if dialog_open:
            # A modal dialog runs its own event loop; the request must end it too.
            s.click(main, BTN_NEW)
            s.wait_window(NEW_TITLE, "the new-configuration dialog")
        if os.path.exists(settings):
            os.remove(settings)
        s.app.send_signal(sig)
        s.wait_program_end()
        check(os.path.exists(settings), f"{sig.name} ended the program without Trellan.xml")
        saved = settings_of(settings)["projectname"]
        check(saved == name, f"after {sig.name} Trellan.xml names {saved!r}, expected {name!r}")
        print(sig.name, "saved", name)

    if icmp_allowed():
        run_signal_during_update(s)
    else:
        print("SIGTERM during the updater wait left out: this user may open no ICMP socket")

    # Settings that cannot be written (a folder in the way): no one is there to
    # answer an error box, so the reason goes to standard error and the
    # program ends all the same.
    os.remove(settings)
    os.mkdir(settings)
    log = os.path.join(s.work, "stderr.txt")
    with open(log, "wb") as err:
        s.start_program(stderr=err)
        s.app.send_signal(signal.SIGTERM)
        s.wait_program_end()
    with open(log, encoding="utf-8", errors="replace") as err:
        said = err.read()
    check("the settings were not saved" in said.lower() and "Trellan.xml" in said,
          f"SIGTERM with unwritable settings: standard error holds {said!r}")
    os.rmdir(settings)
    print("SIGTERM with unwritable settings ended, reason on standard error")


SLOW_UPDATER = """#!/bin/sh
# Stand-in for an updater that takes long: says it runs, then works on.
echo $$ > "$(dirname "$0")/updater.pid"
exec sleep 120
"""


def run_signal_during_update(s):
    """SIGTERM while the program waits for the updater: the wait ends at once,
    the settings are written, the program ends, the updater goes on."""
    prog = s.prog_dir
    settings = os.path.join(prog, "Trellan.xml")
    pid_file = os.path.join(prog, "updater.pid")
    updater = os.path.join(prog, "TCP_48213_Update.exe")
    with open(updater, "w", encoding="utf-8") as f:
        f.write(SLOW_UPDATER)
    os.chmod(updater, 0o755)

    main = s.start_program()  # the last configuration is open again
    s.click(main, BTN_CREATE_BIN)
    boot = s.wait_window(BOOT_TITLE, "the device update dialog")
    s.click_field_and_type(boot, E_IP1, "127.0.0.1")
    s.click(boot, BTN_PING)
    deadline = time.monotonic() + WAIT
    while s.count_colour(boot, LPING_AREA, (0, 128, 0)) <= 20:
        check(time.monotonic() < deadline, "the ping of 127.0.0.1 found nothing")
        time.sleep(0.1)
    s.click(boot, BTN_NEXT)
    s.click(boot, s.execute_button(boot))
    deadline = time.monotonic() + WAIT
    while not os.path.exists(pid_file) and time.monotonic() < deadline:
        time.sleep(0.05)
    check(os.path.exists(pid_file), "the updater was not started")
    time.sleep(0.3)
    with open(pid_file, encoding="utf-8") as f:
        updater_pid = int(f.read().strip())
    os.remove(settings)
    try:
        sent = time.monotonic()
        s.app.send_signal(signal.SIGTERM)
        try:
            s.app.wait(timeout=10)
        except subprocess.TimeoutExpired:
            raise Failure("SIGTERM during the updater wait did not end the program")
        check(s.app.returncode == 0, f"the program ended with status {s.app.returncode}")
        s.app = None
        print(f"SIGTERM during the updater wait: ended after {time.monotonic() - sent:.2f} s")
        check(os.path.exists(settings), "SIGTERM during the updater wait left no Trellan.xml")
        check(settings_of(settings)["ipaddress"] == "127.0.0.1",
              "Trellan.xml does not hold the address of the update")
        try:
            os.kill(updater_pid, 0)
        except ProcessLookupError:
            raise Failure("the updater did not outlive the program")
    finally:
        try:
            os.kill(updater_pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def icmp_allowed():
    for kind in (socket.SOCK_DGRAM, socket.SOCK_RAW):
        try:
            socket.socket(socket.AF_INET, kind, socket.IPPROTO_ICMP).close()
            return True
        except OSError:
            pass
    return False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--languages", required=True)
    parser.add_argument("--closer", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--scenario", choices=("full", "signals"), default="full")
    args = parser.parse_args()

    missing = [t for t in ("Xvfb", "xdotool", "import") if not shutil.which(t)]
    if missing:
        print("SKIP: missing " + ", ".join(missing) + " (scripts/install-deps.sh installs them)")
        return SKIP
    if args.scenario == "full" and not icmp_allowed():
        print("SKIP: this user may open no ICMP socket, so the ping step cannot run")
        return SKIP

    os.makedirs(args.out, exist_ok=True)
    for old in os.listdir(args.out) if args.scenario == "full" else []:
        if old.endswith(".png"):
            os.remove(os.path.join(args.out, old))
    with tempfile.TemporaryDirectory(prefix="trellan-e2e-") as work:
        prog = os.path.join(work, "program")
        os.makedirs(prog)
        shutil.copy2(args.program, prog)
        shutil.copy2(args.cli, prog)
        shutil.copytree(args.languages, os.path.join(prog, "LANGUAGE"))
        updater = os.path.join(prog, "TCP_48213_Update.exe")
        with open(updater, "w", encoding="utf-8") as f:
            f.write(UPDATER)
        os.chmod(updater, 0o755)

        session = Session(args, work)

        def steps():
            session.start_display()
            (run if args.scenario == "full" else run_signals)(session)

        if run_session(session, steps):
            return 1
    print("PASSED; screenshots in", args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
