"""The shipped library's question as a desktop dialog, on a virtual X display
of the test's own, answered the way a person would; and the terminal taking
over wherever the dialog cannot be shown."""

import os
import tempfile
import unittest

from harness import (CAPTION, CONSENTED, HOST_INPUT, PROMPT, REFUSED, Host, Xvfb,
                     host_environment, path_from_env, unused_display)

TITLE = CAPTION.decode()


def press(key):
    return lambda xvfb, window: xvfb.run("xdotool", "key", "--window", window, key)


def close(xvfb, window):
    xvfb.run(path_from_env("TROVIK_CLOSE_WINDOW"), window)


# How the person answers the dialog, and what the table holds afterwards.
ANSWERS = [
    ("Return", press("Return"), CONSENTED),
    ("Escape", press("Escape"), REFUSED),
    ("closing the window", close, REFUSED),
]


class Dialog(unittest.TestCase):
    def setUp(self):
        self.xvfb = Xvfb().__enter__()
        self.addCleanup(self.xvfb.__exit__)

    def assert_host_ended_with(self, host, outcome):
        output = host.finish()
        self.assertEqual(host.process.returncode, 0, host.stderr())
        self.assertEqual(output, f"asking\n{outcome}\nstdin {HOST_INPUT.decode()}")

    def test_answers(self):
        for name, answer, outcome in ANSWERS:
            with self.subTest(name), Host(host_environment(DISPLAY=self.xvfb.display)) as host:
                answer(self.xvfb, self.xvfb.viewable_window(TITLE, host))
                self.assert_host_ended_with(host, outcome)
                self.assertNotIn(CAPTION, host.screen, "the terminal was asked as well")

    def test_destroyed_window_hands_over_to_terminal(self):
        # xdotool's windowclose destroys the window rather than asking it to
        # close: the dialog ends unanswered, so the terminal asks instead.
        with Host(host_environment(DISPLAY=self.xvfb.display)) as host:
            self.xvfb.run("xdotool", "windowclose", self.xvfb.viewable_window(TITLE, host))
            host.wait_for_screen(PROMPT)
            host.type(b"\n")
            self.assert_host_ended_with(host, CONSENTED)

    def test_terminal_when_no_dialog_can_be_shown(self):
        broken_sdl = tempfile.TemporaryDirectory()
        self.addCleanup(broken_sdl.cleanup)
        with open(os.path.join(broken_sdl.name, "libSDL2-2.0.so.0"), "w") as library:
            library.write("not a shared library\n")
        live = self.xvfb.display
        cases = [
            ("DISPLAY pointing at nothing", {"DISPLAY": unused_display()}),
            ("a locale the dialog cannot draw the text in", {"DISPLAY": live, "LC_ALL": "C"}),
            ("a locale that is not installed",
             {"DISPLAY": live, "LC_ALL": "ru_RU.UTF-8-not-installed"}),
            ("SDL2 not loadable", {"DISPLAY": live, "LD_LIBRARY_PATH": broken_sdl.name}),
            ("SDL2 without a message box",
             {"DISPLAY": live, "LD_LIBRARY_PATH": path_from_env("TROVIK_SDL_WITHOUT_DIALOG")}),
        ]
        for name, env in cases:
            with self.subTest(name), Host(host_environment(**env)) as host:
                host.wait_for_screen(PROMPT)
                self.assertNotIn(TITLE, self.xvfb.run("xwininfo", "-root", "-tree"))
                host.type(b"\n")
                self.assert_host_ended_with(host, CONSENTED)


if __name__ == "__main__":
    unittest.main()
