"""trovik-shell on a terminal: typed at, its commands and the table's question
share the one terminal, and each answer reaches the question, not the shell;
running a FILE, the question still comes to the terminal."""

import tempfile
import unittest

from harness import ASK_AGAIN, QUESTION, Host, host_environment, wrapped

# What is typed, and what the terminal must show next.
SESSION = [
    ("set 1 1", b"1 = 1 (int)"),
    ("set 1 2", QUESTION), ("да", b"1 = 2 (int)"),
    ("set 1 3", QUESTION), ("нет", b"1 = 2 (int) (unchanged)"),
    ("set 1 4", QUESTION), ("maybe", ASK_AGAIN), ("", b"1 = 4 (int)"),
    ("count", b"1 entry: 1 integer key, 0 string keys"),
    ("bogus", b'error: unknown command "bogus" (try help)'),  # typed: the status stays 0
]


class InteractiveShell(unittest.TestCase):
    def test_answers_go_to_the_question(self):
        with Host(host_environment(), command=wrapped("TROVIK_SHELL"), interactive=True) as shell:
            shell.expect(b"Trovik shell. Type help for the commands.\r\ntrovik> ")
            for typed, shown in SESSION:
                shell.type(typed.encode() + b"\n")
                shell.expect(shown)
            shell.type(b"quit\n")
            shell.finish()
            self.assertEqual(shell.process.returncode, 0, shell.screen)

    def test_end_of_input_leaves_the_terminal_on_a_new_line(self):
        with Host(host_environment(), command=wrapped("TROVIK_SHELL"), interactive=True) as shell:
            shell.expect(b"trovik> ")
            shell.type(b"\x04")  # Ctrl-D at the prompt: end of input, not echoed
            shell.finish()
            self.assertEqual(shell.process.returncode, 0, shell.screen)
            # Under valgrind, its report follows on the same terminal.
            self.assertIn(b"trovik> \r\n", shell.screen, shell.screen)

    def test_a_file_asks_on_the_terminal(self):
        with tempfile.NamedTemporaryFile("w", suffix=".trovik") as script:
            script.write("set 1 1\nset 1 2\nget 1\n")
            script.flush()
            command = wrapped("TROVIK_SHELL") + [script.name]
            with Host(host_environment(), command=command, interactive=True) as shell:
                shell.expect(b"1 = 1 (int)")
                shell.expect(QUESTION)
                shell.type("да\n".encode())
                shell.expect(b"1 = 2 (int)")
                shell.expect(b"1 = 2 (int)")
                shell.finish()
                self.assertEqual(shell.process.returncode, 0, shell.screen)


if __name__ == "__main__":
    unittest.main()
