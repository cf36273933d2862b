"""The shipped library loads on a machine without any desktop: it links no
GUI library, and its dialog is a program of its own (trovik-dialog), started
only where a display is named."""

import subprocess
import unittest

from harness import path_from_env


class Linkage(unittest.TestCase):
    def test_library_needs_no_gui_library(self):
        needed = subprocess.run(["ldd", path_from_env("TROVIK_LIBRARY")], capture_output=True,
                                text=True, check=True).stdout
        self.assertIn("libc.so", needed)
        for gui in ("gtk", "gdk", "glib", "sdl", "libx11", "xcb", "wayland"):
            self.assertNotIn(gui, needed.lower())


if __name__ == "__main__":
    unittest.main()
