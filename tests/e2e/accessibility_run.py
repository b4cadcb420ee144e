#!/usr/bin/env python3
"""The real program as a screen reader meets it, through the desktop's
accessibility bus (AT-SPI) on a private Xvfb display.

Reads the tree of the main window and of the communication settings dialog
(roles, names, label links, states), and drives the dialogs with the keys a
user would press: Enter on a focused button opens them, Escape closes them
(asking first, No preselected, when something changed) and the main window
has the focus again; the findings under the settings are heard as a
notification each time they show or change; in the device update dialog the
ping result is announced and the focus stays on Ping.

Exit status: 0 passed, 1 failed, 77 skipped (no AT-SPI bus or bindings).
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SKIP = 77
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
# Debian's bindings belong to the system's Python, which may not be the one
# that runs the tests.
SYSTEM_PYTHON = "/usr/bin/python3"


def has_bindings(python):
    probe = "import gi; gi.require_version('Atspi', '2.0'); from gi.repository import Atspi"
    return subprocess.run([python, "-c", probe], capture_output=True).returncode == 0


def relaunch():
    """Runs this script with a Python that has the AT-SPI bindings, inside a
    session bus of its own; None when that is not possible here."""
    python = sys.executable if has_bindings(sys.executable) else None
    if python is None and os.path.exists(SYSTEM_PYTHON) and has_bindings(SYSTEM_PYTHON):
        python = SYSTEM_PYTHON
    missing = [t for t in ("Xvfb", "xdotool", "dbus-run-session") if not shutil.which(t)]
    if python is None or missing or not os.path.exists(BUS_LAUNCHER):
        what = missing + ([] if python else ["the AT-SPI bindings (gir1.2-atspi-2.0)"])
        what += [] if os.path.exists(BUS_LAUNCHER) else ["at-spi2-core"]
        print("SKIP: missing " + ", ".join(what))
        return SKIP
    env = dict(os.environ, TRELLAN_A11Y_BUS="1")
    return subprocess.run(["dbus-run-session", "--", python, __file__, *sys.argv[1:]],
                          env=env).returncode


if os.environ.get("TRELLAN_A11Y_BUS") != "1":
    sys.exit(relaunch())

import argparse  # noqa: E402

import gi  # noqa: E402

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

sys.path.insert(0, HERE)
from e2e_run import (APP_CLASS, BOOT_TITLE, BOX_TITLE, MAIN_TITLE, PARGEN_TITLE,  # noqa: E402
                     WAIT, Failure, Session, check, run_session)


def children(acc):
    for i in range(acc.get_child_count()):
        child = acc.get_child_at_index(i)
        if child is not None:
            yield child


def find_all(acc, role=None, name=None):
    found = []
    stack = [acc]
    while stack:
        node = stack.pop()
        if (role is None or node.get_role_name() == role) and (
                name is None or node.get_name() == name):
            found.append(node)
        stack.extend(reversed(list(children(node))))
    return found


def find_one(acc, role, name, what):
    found = find_all(acc, role, name)
    check(len(found) == 1, f"{what}: expected one {role} named {name!r}, found {len(found)}")
    return found[0]


def wait_for(what, probe):
    deadline = time.monotonic() + WAIT
    while time.monotonic() < deadline:
        result = probe()
        if result:
            return result
        time.sleep(0.1)
    raise Failure(f"{what} did not show on the accessibility bus")


def application():
    def probe():
        desktop = Atspi.get_desktop(0)
        for app in children(desktop):
            if app.get_name() == APP_CLASS and app.get_child_count() > 0:
                return app
        return None
    return wait_for("the program", probe)


def window(app, role, title_part):
    return wait_for(f"the {role} {title_part!r}", lambda: next(
        (w for w in children(app) if w.get_role_name() == role and title_part in w.get_name()),
        None))


def states(acc):
    return acc.get_state_set()


def press_by_keyboard(s, wid, frame, name):
    """Puts the focus on the main window's push button `name` and presses
    Enter in window `wid`; returns the button."""
    button = find_one(frame, "push button", name, "main window")
    check(button.grab_focus(), f"the {name} button takes no focus")
    wait_for(f"the focus on {name}", lambda: states(button).contains(Atspi.StateType.FOCUSED))
    s.key_to(wid, "Return")
    return button


def labelled_by(acc):
    names = []
    for relation in acc.get_relation_set():
        if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY:
            for i in range(relation.get_n_targets()):
                names.append(relation.get_target(i).get_name())
    return names


def run(s):
    prog = s.prog_dir
    os.makedirs(os.path.join(prog, "PROJECTS", "Plant A", "bin"))
    with open(os.path.join(prog, "Trellan.xml"), "w", encoding="utf-8") as f:
        f.write("<Conf_Settings><lastproj><projectname>Plant A</projectname></lastproj>"
                "</Conf_Settings>")
    main_wid = s.start_program()
    app = application()

    # The main window is a window (a frame), not a filler.
    frame = window(app, "frame", MAIN_TITLE)
    for name in ("Information", "Options", "Close Configurator", "New Configuration",
                 "Set Communication", "Update Device"):
        find_one(frame, "push button", name, "main window")
    check(find_all(frame, "link"), "the maker's address is no link")

    # Enter on the focused step button opens Set Communication. Without a
    # window manager the window is given the keyboard by hand.
    s.xdo("windowfocus", "--sync", main_wid)
    s.wait_focus(main_wid)
    button = press_by_keyboard(s, main_wid, frame, "Set Communication")
    par_wid = s.wait_window(PARGEN_TITLE, "the communication settings dialog")
    dialog = window(app, "dialog", PARGEN_TITLE)

    fields = {f.get_name(): f for f in find_all(dialog, "text")}
    for caption in ("IP ADDRESS", "SUBNET Mask", "GATEWAY"):
        for n in range(1, 5):
            check(f"{caption} {n}" in fields, f"no field named {caption} {n}; {sorted(fields)}")
    check("IP ADDRESS" in labelled_by(fields["IP ADDRESS 1"]),
          f"IP ADDRESS 1 is labelled by {labelled_by(fields['IP ADDRESS 1'])}")
    combo = find_all(dialog, "combo box")
    check(len(combo) == 1 and "Mode" in labelled_by(combo[0]),
          "the mode list has no label Mode")
    gateway = find_one(dialog, "check box", "GATEWAY", "communication settings")
    check(not states(gateway).contains(Atspi.StateType.CHECKED), "the gateway starts ticked")
    check(not states(fields["GATEWAY 1"]).contains(Atspi.StateType.ENABLED),
          "the gateway octets are enabled while the gateway is off")
    check(states(fields["IP ADDRESS 1"]).contains(Atspi.StateType.ENABLED),
          "the address octets are disabled")

    # Escape, nothing changed: the dialog closes and the main window has the
    # keyboard again.
    s.key_to(par_wid, "Escape")
    s.wait_gone(par_wid, "the communication settings dialog")
    s.wait_focus(main_wid)
    wait_for("the main window active again",
             lambda: states(frame).contains(Atspi.StateType.ACTIVE))

    # With an edit, Escape asks first; Enter answers No, the preselected
    # button, and the edit stays. Yes closes the dialog, and the keyboard is
    # back on the main window.
    wait_for("the focus back on Set Communication",
             lambda: states(button).contains(Atspi.StateType.FOCUSED))
    s.key_to(main_wid, "Return")
    par_wid = s.wait_window(PARGEN_TITLE, "the communication settings dialog")
    dialog = window(app, "dialog", PARGEN_TITLE)
    # The dialog opens on the first octet, its text selected.
    s.key_to(par_wid, "7")
    s.key_to(par_wid, "Escape")
    box_wid = s.wait_message_box("the question before discarding")
    box = wait_for("the question on the bus", lambda: next(
        (w for w in children(app) if w.get_name() == BOX_TITLE), None))
    no = find_one(box, "push button", "No", "the question")
    check(states(no).contains(Atspi.StateType.IS_DEFAULT), "No is not the preselected answer")
    s.answer_box(box_wid, "Return", "the question before discarding")
    s.wait_focus(par_wid)
    ip1 = next(f for f in find_all(dialog, "text") if f.get_name() == "IP ADDRESS 1")
    check(ip1.get_text(0, -1) == "7", "No did not keep the edit")

    # The findings under the settings are a notification: a screen reader
    # hears it when it shows, and again, with its new text, when the text
    # changes while it shows.
    shown = []

    def on_showing(event):
        source = event.source
        if event.detail1 == 1 and source is not None and source.get_role_name() == "notification":
            shown.append(source.get_name())
    showing = Atspi.EventListener.new(on_showing)
    showing.register("object:state-changed:showing")

    def heard(part):
        def probe():
            GLib.MainContext.default().iteration(False)
            return any(part in name for name in shown)
        return probe
    s.key_to(par_wid, "ctrl+a")
    for key in ("1", "2", "7"):
        s.key_to(par_wid, key)
    wait_for("the findings heard as a notification", heard("loopback"))
    s.key_to(par_wid, "ctrl+a")
    s.key_to(par_wid, "0")
    wait_for("the changed findings heard again", heard("0.0.0.0/8"))
    showing.deregister("object:state-changed:showing")
    s.key_to(par_wid, "Escape")
    box_wid = s.wait_message_box("the question before discarding")
    s.answer_box(box_wid, "y", "the question before discarding")
    s.wait_gone(par_wid, "the communication settings dialog")
    s.wait_focus(main_wid)

    # Update Device: a check of an address that is no address fails at
    # once; its result is announced, and the focus stays on Ping.
    heard = []
    listener = Atspi.EventListener.new(lambda event: heard.append(
        (event.type, event.source.get_name() if event.source else "")))
    listener.register("object:property-change:accessible-name")
    press_by_keyboard(s, main_wid, frame, "Update Device")
    boot_wid = s.wait_window(BOOT_TITLE, "the device update dialog")
    boot = window(app, "dialog", BOOT_TITLE)
    s.key_to(boot_wid, "x")
    for _ in range(4):
        s.key_to(boot_wid, "Tab")
    ping = find_one(boot, "push button", "Ping", "device update")
    wait_for("the focus on Ping", lambda: states(ping).contains(Atspi.StateType.FOCUSED))
    s.key_to(boot_wid, "Return")
    error = "Error!!! Check the Ip Address"

    def announced():
        GLib.MainContext.default().iteration(False)
        return any(name == error for _, name in heard)
    wait_for("the announcement of the ping result", announced)
    listener.deregister("object:property-change:accessible-name")
    check(states(ping).contains(Atspi.StateType.FOCUSED),
          "after the check the focus left Ping")
    s.key_to(boot_wid, "Escape")
    s.wait_gone(boot_wid, "the device update dialog")
    s.wait_focus(main_wid)

    s.app.terminate()
    s.app.wait(timeout=WAIT)
    s.app = None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    os.makedirs(args.out, exist_ok=True)
    launcher = subprocess.Popen([BUS_LAUNCHER, "--launch-immediately"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        with tempfile.TemporaryDirectory(prefix="trellan-a11y-") as work:
            prog = os.path.join(work, "program")
            os.makedirs(prog)
            shutil.copy2(args.program, prog)
            session = Session(args, work)

            def steps():
                session.start_display()
                session.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
                run(session)

            if run_session(session, steps, "accessibility-failure"):
                return 1
    finally:
        launcher.terminate()
        launcher.wait()
    print("PASSED")
    return 0


if __name__ == "__main__":
    sys.exit(main())
