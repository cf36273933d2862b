"""The shipped library's question on the controlling terminal: what the person
sees, how each answer is taken, that the host's standard input is never read,
that the question works in whatever mode the host left the terminal and gives
that mode back, and that it speaks the terminal's own encoding."""

import os
import shutil
import signal
import subprocess
import tempfile
import termios
import tty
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


# Modes a host may leave the terminal in, set on the pty before the host
# starts. termios.tcgetattr lists: iflag, oflag, cflag, lflag, ispeed, ospeed, cc.
def raw_mode(master, slave):
    tty.setraw(slave)  # no lines, no echo, no signal keys, CR left as CR


def echo_off(master, slave):
    mode = termios.tcgetattr(slave)
    mode[3] &= ~termios.ECHO
    termios.tcsetattr(slave, termios.TCSANOW, mode)


def reads_return_at_once(master, slave):
    tty.setraw(slave)
    mode = termios.tcgetattr(slave)
    mode[6][termios.VMIN] = 0
    mode[6][termios.VTIME] = 0
    termios.tcsetattr(slave, termios.TCSANOW, mode)


def leaving(set_mode, left):
    """`set_mode`, then the mode it leaves appended to `left`: read before the
    host starts, as the host may change it at once."""
    def prepare(master, slave):
        set_mode(master, slave)
        left.append(termios.tcgetattr(slave))
    return prepare


def enter_typed_ahead(master, slave):
    os.write(master, b"\n")


class HostTerminalMode(unittest.TestCase):
    """The question in whatever mode the host left the terminal: shown on lines
    of their own, the answer echoed, Enter (a CR) ending it; the host's mode
    back afterwards."""

    def assert_asks_and_restores(self, set_mode):
        left = []
        with Host(host_environment(), prepare=leaving(set_mode, left)) as host:
            host.wait_for_screen(PROMPT)
            host.type(b"y\r")
            output = host.finish()
            self.assertIn(CONSENTED + "\n", output)
            self.assertIn(CAPTION + b"\r\n" + TEXT + PROMPT + b"y\r\n", host.screen)
            self.assertEqual(host.terminal_mode(), left[0])

    def test_raw_mode(self):
        self.assert_asks_and_restores(raw_mode)

    def test_echo_off(self):
        self.assert_asks_and_restores(echo_off)

    def test_reads_returning_at_once(self):
        self.assert_asks_and_restores(reads_return_at_once)

    def test_ctrl_c_ends_the_question_and_restores_the_mode(self):
        left = []
        with Host(host_environment(), prepare=leaving(raw_mode, left)) as host:
            host.wait_for_screen(PROMPT)
            host.type(b"\x03")
            output = host.finish()
            self.assertEqual(host.process.returncode, -signal.SIGINT, output)
            self.assertEqual(host.terminal_mode(), left[0])

    def test_enter_typed_ahead_is_not_an_answer(self):
        with Host(host_environment(), prepare=enter_typed_ahead) as host:
            host.wait_for_screen(PROMPT)
            host.type(b"n\n")
            output = host.finish()
            self.assertIn(REFUSED + "\n", output)
            self.assertNotIn(ASK_AGAIN, host.screen)


class EncodedTerminal:
    """A terminal whose locale is in a Cyrillic codeset other than UTF-8: the
    locale is made with localedef into a scratch directory, as a system would
    have it installed, and named through LOCPATH."""

    CODESET = None  # the locale's codeset, as localedef names it
    CODEC = None  # the same for Python

    @classmethod
    def setUpClass(cls):
        cls.locales = tempfile.mkdtemp()
        name = "ru_RU." + cls.CODESET
        subprocess.run(["localedef", "-i", "ru_RU", "-f", cls.CODESET,
                        os.path.join(cls.locales, name)], check=True, capture_output=True)
        cls.env = host_environment(LOCPATH=cls.locales, LC_ALL=name)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.locales)

    def encoded(self, utf8):
        return utf8.decode().encode(self.CODEC)

    def answer(self, typed):
        with Host(self.env) as host:
            host.wait_for_screen(self.encoded(PROMPT))
            for number, keys in enumerate(typed):
                if number > 0:
                    host.wait_for_screen(self.encoded(ASK_AGAIN))
                host.type(keys)
            return host, host.finish()

    def test_question_in_the_terminals_encoding(self):
        host, _ = self.answer([b"\n"])
        self.assertIn(self.encoded(CAPTION + b"\r\n" + TEXT + PROMPT), host.screen)

    def test_da_typed_in_the_terminals_encoding_consents(self):
        _, output = self.answer(["да\n".encode(self.CODEC)])
        self.assertIn(CONSENTED + "\n", output)

    def test_net_in_capitals_refuses(self):
        _, output = self.answer(["НЕТ\n".encode(self.CODEC)])
        self.assertIn(REFUSED + "\n", output)

    def test_da_typed_in_utf8_is_another_word(self):
        _, output = self.answer(["да\n".encode(), EOF_KEY])
        self.assertIn(REFUSED + "\n", output)


class Koi8rTerminal(EncodedTerminal, unittest.TestCase):
    CODESET, CODEC = "KOI8-R", "koi8-r"


class Cp1251Terminal(EncodedTerminal, unittest.TestCase):
    CODESET, CODEC = "CP1251", "cp1251"


if __name__ == "__main__":
    unittest.main()
