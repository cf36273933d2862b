"""The shipped library's question on the controlling terminal: what the person
sees, how each answer is taken, and that the host's standard input is never
read."""

import unittest

from harness import (ASK_AGAIN, CAPTION, CONSENTED, EOF_KEY, HOST_INPUT, PROMPT, REFUSED, TEXT,
                     Host, host_environment)

# What is typed at the prompt, and what the table holds afterwards. The host's
# standard input meanwhile carries "n": an answer taken from there would show.
ANSWERS = [
    ("Enter", [b"\n"], CONSENTED),
    ("н", ["н\n".encode()], REFUSED),
    ("end of input", [EOF_KEY], REFUSED),
    ("ДА in capitals, padded", ["  ДА \n".encode()], CONSENTED),
    ("Нет", ["Нет\n".encode()], REFUSED),
    ("an unknown word, then y", [b"maybe\n", b"y\n"], CONSENTED),
    ("an unknown word, then end of input", [b"maybe\n", EOF_KEY], REFUSED),
]


class TerminalQuestion(unittest.TestCase):
    def test_answers(self):
        for name, keys, outcome in ANSWERS:
            with self.subTest(name), Host(host_environment()) as host:
                host.wait_for_screen(PROMPT)
                for number, typed in enumerate(keys):
                    if number > 0:
                        host.wait_for_screen(ASK_AGAIN)
                    host.type(typed)
                output = host.finish()
                self.assertEqual(host.process.returncode, 0, host.stderr())
                self.assertIn(outcome + "\n", output)
                self.assertEqual(host.screen.count(ASK_AGAIN), len(keys) - 1)
                self.assertTrue(output.endswith("stdin " + HOST_INPUT.decode()), output)

    def test_shows_caption_and_text_in_utf8(self):
        with Host(host_environment()) as host:
            host.wait_for_screen(PROMPT)
            host.type(b"\n")
            host.finish()
            self.assertIn(CAPTION + b"\r\n" + TEXT + PROMPT, host.screen)
            self.assertEqual(host.screen.count(CAPTION), 1)

    def test_without_terminal_or_display_refuses(self):
        with Host(host_environment(), terminal=False) as host:
            output = host.finish()
            self.assertEqual(host.process.returncode, 0, host.stderr())
            self.assertIn(REFUSED + "\n", output)
            self.assertTrue(output.endswith("stdin " + HOST_INPUT.decode()), output)


if __name__ == "__main__":
    unittest.main()
