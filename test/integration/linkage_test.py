"""The shipped library loads on a machine without SDL2: it is looked up at run
time, never linked."""

import subprocess
import unittest

from harness import path_from_env


class Linkage(unittest.TestCase):
    def test_library_does_not_need_sdl(self):
        needed = subprocess.run(["ldd", path_from_env("TROVIK_LIBRARY")], capture_output=True,
                                text=True, check=True).stdout
        self.assertIn("libc.so", needed)
        self.assertNotIn("sdl", needed.lower())


if __name__ == "__main__":
    unittest.main()
