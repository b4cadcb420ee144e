#!/usr/bin/env python3
"""End-to-end run of the Windows program (.exe) under Wine on a private Xvfb display.

The Windows counterpart of tests/e2e/e2e_run.py, whose display, input,
screenshot and file helpers it uses: Wine shows each top-level window as an
X window the size of its client area, so the same client coordinates hold.

The program folder is a fresh folder whose path holds a blank and non-ASCII
characters, with the stand-in updater (tests/platform/stand_in_win.cpp) as
TCP_48213_Update.exe. Wine runs in a private copy of the user's prefix.

Exit status: 0 passed, 1 failed, 77 skipped (a tool or ICMP is unavailable).
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import e2e_run as e2e  # noqa: E402
from e2e_run import Failure, check, read_xml_values, settings_of  # noqa: E402

PROGRAM_FOLDER = "Prög Fïles 水"
UPDATER_NAME = "TCP_48213_Update.exe"
# Pictures copied to docs/ as docs/windows-screenshot-<name>.png.
DOCS_PICTURES = ("main", "new-configuration", "communication", "update-ping",
                 "update-options", "options", "information")


class WineSession(e2e.Session):
    """The Linux run's session, with the program started through Wine."""

    def __init__(self, args, work):
        super().__init__(args, work)
        self.prog_dir = os.path.join(work, PROGRAM_FOLDER)
        self.prefix = os.path.join(work, "wineprefix")

    def start_display(self):
        super().start_display()
        # The Windows Qt picks its own platform; an xcb request would stop it.
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.update(WINEPREFIX=self.prefix, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")

    def start_wine(self):
        """The private prefix: a copy of the user's (quick) or a new one."""
        source = os.environ.get("WINEPREFIX") or os.path.expanduser("~/.wine")
        started = time.monotonic()
        if os.path.isfile(os.path.join(source, "system.reg")):
            subprocess.run(["cp", "-a", source, self.prefix], check=True, timeout=120)
        subprocess.run(["wineboot", "-i"], env=self.env, check=True, timeout=120,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # One server for the whole run: later starts skip Wine's own start-up.
        self.server = subprocess.Popen(["wineserver", "-p"], env=self.env)
        print(f"wine prefix ready in {time.monotonic() - started:.1f} s")

    def windows_path(self, unix_path):
        r = subprocess.run(["winepath", "-w", unix_path], env=self.env, capture_output=True,
                           text=True, timeout=60)
        check(r.returncode == 0 and r.stdout.strip(), f"winepath -w failed for {unix_path}")
        return r.stdout.strip()

    def start_program(self):
        exe = os.path.join(self.prog_dir, os.path.basename(self.args.program))
        self.app = subprocess.Popen(["wine", exe], cwd=self.work, env=self.env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.known = set()
        return self.wait_window(e2e.MAIN_TITLE, "the main window")

    def visible_windows(self):
        # Wine names the X windows' class after the .exe, in lower case.
        out = self.xdo("search", "--onlyvisible", "--class",
                       os.path.basename(self.args.program).lower())
        return [w for w in out.split() if w.isdigit()]

    def wait_focus(self, wid):
        # With no window manager Wine leaves the X focus alone (it stays
        # PointerRoot, so keys would go to whatever is under the pointer).
        # Give the window the X focus as a window manager would; Wine then
        # hands the keys to the control that has the focus inside it.
        deadline = time.monotonic() + e2e.WAIT
        while time.monotonic() < deadline:
            self.xdo("windowfocus", wid)
            if self.xdo("getwindowfocus").strip() == wid:
                return
            time.sleep(0.05)
        raise Failure(f"window {self.name_of(wid)!r} could not take the keyboard focus")

    def click_field_and_type(self, wid, at, text):
        self.click(wid, at)
        self.wait_focus(wid)
        self.xdo("key", "ctrl+a")
        self.xdo("type", "--delay", 30, text)

    def close_window(self, wid):
        """A close-box request: the Linux helper (WM_DELETE_WINDOW) or Alt+F4."""
        if self.args.closer:
            subprocess.run([self.args.closer, wid], env=self.env, check=True, timeout=60)
        else:
            self.key_to(wid, "alt+F4")

    def stop(self):
        super().stop()
        if self.env and os.path.isdir(self.prefix):
            subprocess.run(["wineserver", "-k"], env=self.env, timeout=60)
        if getattr(self, "server", None):
            try:
                self.server.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.server.kill()


def wait_file(path, what):
    deadline = time.monotonic() + e2e.WAIT
    while not os.path.exists(path) and time.monotonic() < deadline:
        time.sleep(0.05)
    check(os.path.exists(path), f"{what} did not appear")


def run(s):
    prog = s.prog_dir
    projects = os.path.join(prog, "PROJECTS")
    plant = os.path.join(projects, "Plant A")
    settings = os.path.join(prog, "Trellan.xml")
    record = os.path.join(prog, UPDATER_NAME + ".txt")
    win_prog = s.windows_path(prog)
    print("program folder as Windows names it:", win_prog)

    # 1. First start in a fresh folder.
    main = s.start_program()
    for folder in ("MASTER", "PROJECTS", "LANGUAGE"):
        check(os.path.isdir(os.path.join(prog, folder)), f"{folder} was not created")
    check(os.listdir(projects) == [], "PROJECTS is not empty at the first start")
    s.screenshot(main, "main-first-start")

    # 2. New configuration: names Windows refuses first (a device name, a
    # reserved character), each answered with the error box and no folder;
    # then "Plant A".
    s.click(main, e2e.BTN_NEW)
    new = s.wait_window(e2e.NEW_TITLE, "the new-configuration dialog")
    s.wait_focus(new)
    for refused in ("CON", "a:b"):
        s.xdo("key", "ctrl+a")
        s.xdo("type", "--delay", 30, refused)
        s.key_to(new, "Return")
        box = s.wait_message_box(f"the error box for {refused!r}")
        if refused == "CON":
            s.screenshot(box, "message-name-refused")
        s.answer_box(box, "Return", f"the error box for {refused!r}")
        check(os.listdir(projects) == [], f"the name {refused!r} made {os.listdir(projects)}")
        s.wait_focus(new)
    s.xdo("key", "ctrl+a")
    s.xdo("type", "--delay", 30, "Plant A")
    s.screenshot(new, "new-configuration")
    s.key_to(new, "Return")
    s.wait_gone(new, "the new-configuration dialog")
    check(os.path.isdir(os.path.join(plant, "bin")), "PROJECTS/Plant A/bin was not created")

    # 3. Communication settings: the address octets (the full stop moves on
    # to the next field), gateway on, OK.
    s.click(main, e2e.BTN_PRM_GEN)
    par = s.wait_window(e2e.PARGEN_TITLE, "the communication settings dialog")
    s.click_field_and_type(par, e2e.E_ETH_IP1, "127.1.2.3.255.255.0.0")
    s.click(par, e2e.CB_ETH_EN_GAT)
    s.click_field_and_type(par, e2e.E_ETH_GAT1, "127.1.2.254")
    s.screenshot(par, "communication")
    s.click(par, s.pargen_ok(par))
    s.wait_gone(par, "the communication settings dialog")
    _, values = read_xml_values(os.path.join(plant, "ParGen.xml"))
    check(values == e2e.EXPECTED_PARGEN,
          f"ParGen.xml holds {values}, expected {e2e.EXPECTED_PARGEN}")
    s.screenshot(main, "main")

    # 4. Update Device writes bank.bin before its dialog opens.
    s.click(main, e2e.BTN_CREATE_BIN)
    boot = s.wait_window(e2e.BOOT_TITLE, "the device update dialog")
    e2e.check_bank_bin(plant)

    # 5. Ping of loopback (IcmpSendEcho2 under Wine), Next, Execute.
    s.click_field_and_type(boot, e2e.E_IP1, "127.0.0.1")
    s.click(boot, e2e.BTN_PING)
    deadline = time.monotonic() + e2e.WAIT
    found = False
    while time.monotonic() < deadline:
        if s.count_colour(boot, e2e.LPING_AREA, (0, 128, 0)) > 20:
            found = True
            break
        check(s.count_colour(boot, e2e.LPING_AREA, (255, 0, 0)) == 0,
              "the ping of 127.0.0.1 failed (red result)")
        time.sleep(0.1)
    check(found, "\"Device Found!\" did not appear after the ping of 127.0.0.1")
    s.screenshot(boot, "update-ping")
    s.click(boot, e2e.BTN_NEXT)
    s.screenshot(boot, "update-options")
    s.click(boot, s.execute_button(boot))
    wait_file(record, "the stand-in updater's record (it was not started)")
    time.sleep(0.3)  # written at once, but let the writer finish
    with open(record, encoding="utf-8") as f:
        lines = f.read().splitlines()
    check(len(lines) >= 2, f"the stand-in's record is short: {lines}")
    check(lines[1].rstrip("\\") == win_prog,
          f"the stand-in found its folder at {lines[1]!r}, expected {win_prog!r}")
    want = ["127.0.0.1", "2007", "FW", "FR", "PW", "PR",
            win_prog + "\\MASTER\\sim48213.sim",
            win_prog + "\\PROJECTS\\Plant A\\bin\\bank.bin"]
    check(lines[2:] == want,
          f"updater arguments {lines[2:]}, expected {want}; command line {lines[0]!r}")
    # The stand-in ends with 0: the device would be checked at 127.1.2.3,
    # loopback, which is this computer: "not verified", never "answered".
    e2e.wait_journal_row(plant, "this computer")
    s.screenshot(boot, "update-verdict")
    s.key_to(boot, "Escape")
    s.wait_gone(boot, "the device update dialog")

    # 6. The options and information windows, for their pictures.
    s.click(main, e2e.BTN_OPZ)
    opt = s.wait_window(e2e.OPTIONS_TITLE, "the options dialog")
    s.screenshot(opt, "options")
    s.key_to(opt, "Escape")
    s.wait_gone(opt, "the options dialog")
    s.click(main, e2e.BTN_INFO)
    about = s.wait_window(e2e.ABOUT_TITLE, "the information window")
    s.screenshot(about, "information")
    s.click(about, e2e.ABOUT_OK)
    s.wait_gone(about, "the information window")

    # 7. Closing the main window writes the settings.
    if os.path.exists(settings):
        os.remove(settings)
    s.close_window(main)
    s.wait_program_end()
    saved = settings_of(settings)
    check(saved == {"projectname": "Plant A", "ipaddress": "127.0.0.1", "language": "English"},
          f"Trellan.xml after closing holds {saved}")

    # 8. A sheet of two devices becomes configurations through trellan.exe
    # lying beside the program; the open dialog then lists them first.
    sheet = e2e.write_fleet_sheet(s.work)
    cli = os.path.join(prog, os.path.basename(s.args.cli))
    imported = subprocess.run(["wine", cli, "import", s.windows_path(sheet)], env=s.env,
                              capture_output=True, timeout=120)
    check(imported.returncode == 0,
          f"trellan.exe import ended with {imported.returncode}: {imported.stderr[-400:]!r}")
    listed = subprocess.run(["wine", cli, "list"], env=s.env, capture_output=True, timeout=120)
    check(listed.stdout.replace(b"\r\n", b"\n") == b"Hall 1\nHall 2\nPlant A\n",
          f"trellan.exe list gave {listed.stdout!r}")
    check(os.path.isfile(os.path.join(projects, "Hall 1", "ParGen.xml")),
          "trellan.exe import wrote no ParGen.xml")
    main = s.start_program()
    s.click(main, e2e.BTN_OPEN)
    opn = s.wait_window(e2e.OPEN_TITLE, "the open-configuration dialog")
    s.key_to(opn, "Home")
    s.key_to(opn, "Return")
    s.wait_gone(opn, "the open-configuration dialog")
    s.close_window(main)
    s.wait_program_end()
    chosen = settings_of(settings)["projectname"]
    check(chosen == "Hall 1", f"the open dialog's first entry was {chosen!r}, not the imported Hall 1")
    # Plant A open again for the next step.
    with open(settings, encoding="utf-8") as f:
        text = f.read()
    with open(settings, "w", encoding="utf-8") as f:
        f.write(text.replace("<projectname>Hall 1</projectname>",
                             "<projectname>Plant A</projectname>"))

    # 9. The end of the Windows session (log-off) closes the program as its
    # close box does, settings written.
    s.start_program()
    os.remove(settings)
    subprocess.run(["wineboot", "--end-session"], env=s.env, timeout=120,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_file(settings, "Trellan.xml after the end of the session")
    saved = settings_of(settings)
    check(saved == {"projectname": "Plant A", "ipaddress": "127.0.0.1", "language": "English"},
          f"Trellan.xml after the end of the session holds {saved}")
    # Wine ends the processes of a session that has ended; nothing to close.
    try:
        s.app.wait(timeout=e2e.WAIT)
    except subprocess.TimeoutExpired:
        s.app.kill()
    s.app = None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True, help="the program's .exe")
    parser.add_argument("--languages", required=True, help="the LANGUAGE folder")
    parser.add_argument("--stand-in", required=True, help="stand_in_updater.exe")
    parser.add_argument("--cli", required=True, help="the console program trellan.exe")
    parser.add_argument("--out", required=True, help="folder for the screenshots")
    parser.add_argument("--closer", help="the Linux close-box helper; default Alt+F4")
    parser.add_argument("--docs", help="also copy the main pictures here as "
                        "windows-screenshot-<name>.png")
    args = parser.parse_args()

    missing = [t for t in ("Xvfb", "xdotool", "import", "wine", "wineserver", "wineboot",
                           "winepath") if not shutil.which(t)]
    if missing:
        print("SKIP: missing " + ", ".join(missing))
        return e2e.SKIP
    if not e2e.icmp_allowed():
        print("SKIP: this user may open no ICMP socket, so the ping step cannot run")
        return e2e.SKIP

    os.makedirs(args.out, exist_ok=True)
    for old in os.listdir(args.out):
        if old.endswith(".png"):
            os.remove(os.path.join(args.out, old))
    with tempfile.TemporaryDirectory(prefix="trellan-e2e-wine-") as work:
        session = WineSession(args, work)
        prog = session.prog_dir
        os.makedirs(prog)
        shutil.copy2(args.program, prog)
        shutil.copytree(args.languages, os.path.join(prog, "LANGUAGE"))
        shutil.copy2(args.stand_in, os.path.join(prog, UPDATER_NAME))
        shutil.copy2(args.cli, prog)

        def steps():
            session.start_display()
            session.start_wine()
            run(session)

        if e2e.run_session(session, steps):
            return 1
    if args.docs:
        for name in DOCS_PICTURES:
            shutil.copy2(os.path.join(args.out, name + ".png"),
                         os.path.join(args.docs, f"windows-screenshot-{name}.png"))
    print("PASSED; screenshots in", args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
