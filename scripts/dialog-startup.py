"""trovik-dialog's start-up: from spawn to the window on the screen (the
program's report kShown), and the resident memory then. Run by
scripts/bench-dialog, with the integration tests' helpers on the path.

Usage: dialog-startup.py PROGRAM RUNS"""

import os
import statistics
import sys

from dialog_program import DialogProgram
from displays import RuntimeDirectory, Weston
from harness import Xvfb


def resident(pid):
    """(resident now, the peak so far) in MiB."""
    with open(f"/proc/{pid}/status") as status:
        fields = dict(line.split(":", 1) for line in status)
    return tuple(int(fields[name].split()[0]) / 1024 for name in ("VmRSS", "VmHWM"))


def runs(program, env, count):
    shown, memory, peak = [], [], []
    for _ in range(count):
        with DialogProgram(program, env) as dialog:
            for report, after in dialog.reports(b"S"):
                pass
            now, most = resident(dialog.process.pid)
            shown.append(after * 1000)
            memory.append(now)
            peak.append(most)
    return statistics.median(shown), statistics.median(memory), statistics.median(peak)


def main(program, count):
    env = {name: value for name, value in os.environ.items()
           if name not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
    env["LC_ALL"] = "C.UTF-8"
    print(f"trovik-dialog, median of {count} runs: spawn to the window on the screen, "
          "resident memory then (peak)")
    with RuntimeDirectory() as runtime:
        env["XDG_RUNTIME_DIR"] = runtime.path
        with Xvfb() as xvfb:
            figures = runs(program, dict(env, DISPLAY=xvfb.display), count)
            print("  X11 (Xvfb):        %6.1f ms  %5.1f MiB (%5.1f MiB)" % figures)
        with Weston(runtime.path, "wayland-bench") as weston:
            figures = runs(program, dict(env, WAYLAND_DISPLAY=weston.name), count)
            print("  Wayland (weston):  %6.1f ms  %5.1f MiB (%5.1f MiB)" % figures)


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]))
