"""trovik-shell typed at on a terminal: its commands and the table's question
share the one terminal, and each answer reaches the question, not the shell."""

import unittest

from harness import ASK_AGAIN, QUESTION, Host, host_environment, wrapped

# What is typed, and what the terminal must show next.
SESSION = [
    ("set 1 1", b"1 = 1 (int)"),
    ("set 1 2", QUESTION), ("да", b"1 = 2 (int)"),
    ("set 1 3", QUESTION), ("нет", b"1 = 2 (int) (unchanged)"),
    ("set 1 4", QUESTION), ("maybe", ASK_AGAIN), ("", b"1 = 4 (int)"),
    ("count", b"1 entries"),
]


class InteractiveShell(unittest.TestCase):
    def test_answers_go_to_the_question(self):
        with Host(host_environment(), command=wrapped("TROVIK_SHELL"), interactive=True) as shell:
            shell.expect(b"trovik> ")
            for typed, shown in SESSION:
                shell.type(typed.encode() + b"\n")
                shell.expect(shown)
            shell.type(b"quit\n")
            shell.finish()
            self.assertEqual(shell.process.returncode, 0, shell.screen)


if __name__ == "__main__":
    unittest.main()
