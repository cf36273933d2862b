"""Pictures the question for the README: the dialog as a PNG, taken under a
virtual X server, and the terminal question as a transcript. Run by
scripts/screenshot-dialog, with the integration tests' harness on the path.

Usage: capture-question.py DIRECTORY (writes dialog.png and terminal.txt there)."""

import os
import sys

from harness import ASK_AGAIN, CAPTION, PROMPT, Host, Xvfb, host_environment


def dialog_png(path):
    # The window alone, as GTK draws it; a desktop's window manager adds
    # the title bar with the caption.
    with Xvfb() as xvfb, Host(host_environment(DISPLAY=xvfb.display,
                                               DBUS_SESSION_BUS_ADDRESS=None)) as host:
        window = xvfb.viewable_window(CAPTION.decode(), host)
        xvfb.run("import", "-window", window, "-strip", path)
        xvfb.run("xdotool", "windowfocus", "--sync", window, "key", "Escape")
        host.finish()


def terminal_transcript(path):
    with Host(host_environment()) as host:
        host.wait_for_screen(PROMPT)
        host.type(b"maybe\n")
        host.wait_for_screen(ASK_AGAIN)
        host.type("да\n".encode())
        host.finish()
    with open(path, "wb") as transcript:
        transcript.write(host.screen.replace(b"\r\n", b"\n").lstrip(b"\n"))


def main(directory):
    os.makedirs(directory, exist_ok=True)
    dialog_png(os.path.join(directory, "dialog.png"))
    terminal_transcript(os.path.join(directory, "terminal.txt"))


if __name__ == "__main__":
    main(sys.argv[1])
