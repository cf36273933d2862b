"""Run by the dialog tests inside a session bus of their own
(dbus-run-session -- /usr/bin/python3 in_session.py REPORT ...), with the
display in the environment: puts the question to the host and reads and
answers its dialog through AT-SPI, as a screen reader would. Writes one JSON
report into the file REPORT (the session's services write on its standard
streams).

  in_session.py REPORT read-and-press BUTTON
      on X11, what the buttons read as while the dialog holds its answers,
      covered by another window, where each is clicked; what
      the dialog reads as once it takes them, then BUTTON pressed by its
      action
  in_session.py REPORT questions N
      N questions, each answered Да by its action; after each, the
      processes of the session and those left of the question"""

import json
import os
import subprocess
import sys
import time

import pyatspi

import processes
from displays import OtherWindow
from harness import CAPTION, WAIT, Host

DIALOG = "trovik-dialog"


def dialog_of(host):
    """The accessible window of the host's dialog, and how long it took to
    appear in AT-SPI."""
    started = time.monotonic()
    while time.monotonic() - started < WAIT:
        for application in pyatspi.Registry.getDesktop(0):
            if application is None or application.name != DIALOG:
                continue
            parent = processes.status(application.get_process_id())
            if parent is None or parent[2] != host.process.pid:
                continue
            for window in application:
                return window, time.monotonic() - started
        if host.process.poll() is not None:
            raise AssertionError(f"host ended without a dialog; stderr {host.stderr()!r}")
        time.sleep(0.05)
    raise AssertionError("no dialog in AT-SPI")


def focus_on_x11():
    """Gives the dialog the keyboard, as a window manager would on X11."""
    if os.environ.get("DISPLAY") and not os.environ.get("WAYLAND_DISPLAY"):
        subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                        "^" + CAPTION.decode() + "$", "windowfocus", "--sync"],
                       check=True, capture_output=True, timeout=WAIT)


def states(accessible):
    return sorted(pyatspi.stateToString(s) for s in accessible.getState().getStates())


def actions(accessible):
    try:
        action = accessible.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def walk(accessible):
    yield accessible
    for child in accessible:
        yield from walk(child)


def reading(window):
    """What a screen reader finds in the dialog."""
    nodes = list(walk(window))
    return {
        "role": window.getRoleName(),
        "name": window.name,
        "states": states(window),
        "icons": [node.name for node in nodes
                  if node.getRoleName() == "icon" and "showing" in states(node)],
        "texts": [node.queryText().getText(0, -1) for node in nodes
                  if node.getRoleName() == "label" and "showing" in states(node)],
        "buttons": [{"name": node.name, "states": states(node), "actions": actions(node)}
                    for node in nodes if node.getRoleName() == "push button"],
    }


def button(window, name):
    for node in walk(window):
        if node.getRoleName() == "push button" and node.name == name:
            return node
    raise AssertionError(f"no button {name!r}")


def click(node):
    """Whether the button took its click action."""
    return node.queryAction().doAction(actions(node).index("click"))


def when_sensitive(node):
    """Waits until the dialog takes answers again, as the screen reader
    reads it from the button's state."""
    deadline = time.monotonic() + WAIT
    while "sensitive" not in states(node):
        if time.monotonic() > deadline:
            raise AssertionError(f"{node.name!r} never became sensitive")
        time.sleep(0.02)


def press(window, name):
    """Presses the button `name` by its action, once answers are taken."""
    node = button(window, name)
    when_sensitive(node)
    if not click(node):
        raise AssertionError(f"{name!r} refused its click")


def held_reading(window):
    """On X11: the buttons' states while another window covers the dialog,
    which holds its answers as long as it is obscured, each then clicked by
    its action, Да first (GTK says whether it took the click)."""
    with OtherWindow(os.environ["DISPLAY"]):
        nodes = [button(window, name) for name in ("Да", "Нет")]
        deadline = time.monotonic() + WAIT
        while any("sensitive" in states(node) for node in nodes):
            if time.monotonic() > deadline:
                raise AssertionError("the covered dialog never held its answers")
            time.sleep(0.02)
        return {node.name: {"states": states(node), "clicked": click(node)} for node in nodes}


def read_and_press(name):
    with Host(dict(os.environ)) as host:
        window, found_after = dialog_of(host)
        focus_on_x11()
        on_x11 = os.environ.get("DISPLAY") and not os.environ.get("WAYLAND_DISPLAY")
        held = held_reading(window) if on_x11 else None
        when_sensitive(button(window, "Да"))
        report = reading(window)
        press(window, name)
        report.update(found_after=found_after, held=held, output=host.finish(),
                      terminal=CAPTION in host.screen, stderr=host.stderr())
    return report


def session_processes():
    """Names of the session's processes: what its bus, and what the bus
    started, run, wherever they were reparented; not this script."""
    address = "DBUS_SESSION_BUS_ADDRESS=" + os.environ["DBUS_SESSION_BUS_ADDRESS"]
    ours = {os.getpid(), os.getppid()}  # and dbus-run-session
    daemon = [pid for pid in processes.descendants(os.getppid()) if pid != os.getpid()]
    return sorted(processes.status(pid)[0]
                  for pid in set(processes.with_environment(address) + daemon) - ours)


def questions(count):
    report = []
    for _ in range(count):
        with Host(dict(os.environ)) as host:
            window, _ = dialog_of(host)
            press(window, "Да")
            output = host.finish()
        # Once what the question started has ended, the session's are left.
        left = processes.outliving(processes.descendants(os.getpid()), WAIT)
        report.append({"left": [info[0] for pid in left if (info := processes.status(pid))],
                       "output": output, "session": session_processes()})
    return report


def main(report_file, command, argument):
    processes.become_subreaper()
    report = read_and_press(argument) if command == "read-and-press" else questions(int(argument))
    with open(report_file, "w") as output:
        json.dump(report, output)


if __name__ == "__main__":
    main(*sys.argv[1:])
