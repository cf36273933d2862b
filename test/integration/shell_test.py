"""trovik-shell typed at on a terminal: its commands and the table's question
share the one terminal, and each answer reaches the question, not the shell."""

import os
import pty
import select
import shlex
import time
import unittest

WAIT = 300.0  # long enough for a shell under valgrind


class Terminal:
    def __init__(self):
        command = shlex.split(os.environ.get("TROVIK_TEST_WRAPPER", ""))
        command.append(os.environ["TROVIK_SHELL"])
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["LC_ALL"] = "C.UTF-8"
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execvpe(command[0], command, env)
        self.seen = b""

    def type(self, line):
        os.write(self.fd, line.encode() + b"\n")

    def expect(self, text):
        """Waits until `text` has appeared since the last expectation."""
        wanted = text.encode()
        deadline = time.monotonic() + WAIT
        while wanted not in self.seen:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.fd], [], [], left)[0]:
                raise AssertionError(f"never saw {text!r}; screen: {self.seen!r}")
            try:
                self.seen += os.read(self.fd, 4096)
            except OSError:  # the shell has gone
                raise AssertionError(f"shell ended before {text!r}; screen: {self.seen!r}")
        self.seen = self.seen[self.seen.index(wanted) + len(wanted):]

    def close(self):
        _, status = os.waitpid(self.pid, 0)
        os.close(self.fd)
        return os.waitstatus_to_exitcode(status)


QUESTION = "Ключ уже существует, заменить значение? [Да/нет] "

# What is typed, and what the terminal must show next.
SESSION = [
    ("set 1 1", "1 = 1 (int)"),
    ("set 1 2", QUESTION), ("да", "1 = 2 (int)"),
    ("set 1 3", QUESTION), ("нет", "1 = 2 (int) (unchanged)"),
    ("set 1 4", QUESTION), ("maybe", "Да или нет? "), ("", "1 = 4 (int)"),
    ("count", "1 entries"),
]


class InteractiveShell(unittest.TestCase):
    def test_answers_go_to_the_question(self):
        t = Terminal()
        t.expect("trovik> ")
        for typed, shown in SESSION:
            t.type(typed)
            t.expect(shown)
        t.type("quit")
        self.assertEqual(t.close(), 0)


if __name__ == "__main__":
    unittest.main()
