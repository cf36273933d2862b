"""The shipped library's question on the controlling terminal: what the person
sees, how each answer is taken, that the host's standard input is never read,
that the question works in whatever mode and with whatever keys the host left
the terminal and gives them back, that it speaks the terminal's own encoding,
and how it lives with job control, signals and cancellation: a host in the
background under a real job-control shell, Ctrl-Z and fg, every signal that
ends a process, faults, a handler that leaves by siglongjmp, a cancelled
asking thread."""

import os
import re
import resource
import shlex
import shutil
import signal
import subprocess
import tempfile
import termios
import time
import tty
import unittest

from harness import (ASK_AGAIN, CAPTION, CONSENTED, HOST_INPUT, PROMPT, REFUSED, TEXT, WAIT, Host,
                     host_environment, path_from_env, wrapped)

QUESTION_SHOWN = CAPTION + b"\r\n" + TEXT + PROMPT


def shared_list(macro):
    """The entries of `macro` in question_cases.def, which holds the lists of
    signals, keys and faults these tests share with the C++ ones: the
    arguments of each, as written."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir,
                        "question_cases.def")
    with open(path) as cases:
        entries = re.findall(rf"^{macro}\(([^)]*)\)", cases.read(), re.M)
    return [tuple(re.split(r",\s*", entry)) for entry in entries]


# The keys typed, each as the byte it sends: KEY["CtrlC"] and the rest.
KEY = {name: bytes([int(byte, 16)]) for name, byte in shared_list("QUESTION_KEY")}


def setUpModule():
    # Hosts that end by a signal with a core leave none behind.
    _, hard = resource.getrlimit(resource.RLIMIT_CORE)
    resource.setrlimit(resource.RLIMIT_CORE, (0, hard))


def wait_until(terminal, condition, what):
    """Waits until `condition()` holds, reading `terminal`'s screen meanwhile."""
    deadline = time.monotonic() + WAIT
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"{what} never happened; screen {terminal.screen!r}")
        terminal.read_screen(0.05)


# What is typed at the prompt, and what the table holds afterwards. The host's
# standard input meanwhile carries "n": an answer taken from there would show.
ANSWERS = [
    ("Enter", [b"\n"], CONSENTED),
    ("н", ["н\n".encode()], REFUSED),
    ("end of input", [KEY["CtrlD"]], REFUSED),
    ("ДА in capitals, padded", ["  ДА \n".encode()], CONSENTED),
    ("Нет", ["Нет\n".encode()], REFUSED),
    ("y alone, then yes", [b"y\n", b"yes\n"], CONSENTED),
    ("an unknown word, then end of input", [b"maybe\n", KEY["CtrlD"]], REFUSED),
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

    def test_locale_without_a_codeset_of_its_own_speaks_utf8(self):
        for locale in ("C", "POSIX", "xx_XX.NONE"):  # the last one not installed
            with self.subTest(locale), Host(host_environment(LC_ALL=locale)) as host:
                host.wait_for_screen(QUESTION_SHOWN)
                host.type("да\n".encode())
                self.assertIn(CONSENTED + "\n", host.finish())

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


# Linux's flag for erasing whole UTF-8 characters, which Python does not name.
IUTF8 = getattr(termios, "IUTF8", 0o40000)


def utf8_input(master, slave):
    mode = termios.tcgetattr(slave)
    mode[0] |= IUTF8
    termios.tcsetattr(slave, termios.TCSANOW, mode)


def enter_typed_ahead(master, slave):
    os.write(master, b"\n")


def moved_and_disabled_keys(master, slave):
    """The keys as editors leave them: the signal keys and end of input off,
    erase and kill moved to the old # and @, x and z ending a line."""
    mode = termios.tcgetattr(slave)
    for key in (termios.VINTR, termios.VQUIT, termios.VSUSP, termios.VEOF):
        mode[6][key] = b"\0"  # _POSIX_VDISABLE
    for key, value in ((termios.VERASE, b"#"), (termios.VKILL, b"@"), (termios.VEOL, b"x"),
                       (termios.VEOL2, b"z")):
        mode[6][key] = value
    termios.tcsetattr(slave, termios.TCSANOW, mode)


# Typed with the host's keys moved or disabled, and what follows: a value the
# table holds, or the signal that ends the host.
USUAL_KEYS = [
    ("Backspace erases", b"n" + KEY["Backspace"] + b"yes\n", CONSENTED),
    ("Ctrl-U kills the line", b"no" + KEY["CtrlU"] + b"yes\n", CONSENTED),
    ("the host's end of line ends nothing", b"nx" + KEY["Backspace"] * 2 + b"yes\n", CONSENTED),
    ("Ctrl-D ends input", KEY["CtrlD"], REFUSED),
    ("Ctrl-C interrupts", KEY["CtrlC"], -signal.SIGINT),
    ("Ctrl-\\ quits", KEY["CtrlBackslash"], -signal.SIGQUIT),
]


class HostTerminalMode(unittest.TestCase):
    """The question in whatever mode the host left the terminal: shown on lines
    of their own, the answer echoed, Enter (a CR) ending it; the host's mode
    back afterwards."""

    def assert_asks_and_restores(self, set_mode):
        left = []
        with Host(host_environment(), prepare=leaving(set_mode, left)) as host:
            host.wait_for_screen(PROMPT)
            host.type(b"yes\r")
            output = host.finish()
            self.assertIn(CONSENTED + "\n", output)
            self.assertIn(CAPTION + b"\r\n" + TEXT + PROMPT + b"yes\r\n", host.screen)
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
            host.type(KEY["CtrlC"])
            output = host.finish()
            self.assertEqual(host.process.returncode, -signal.SIGINT, output)
            self.assertEqual(host.terminal_mode(), left[0])

    def test_usual_keys_whatever_the_host_set(self):
        for name, keys, outcome in USUAL_KEYS:
            left = []
            with self.subTest(name), Host(host_environment(),
                                          prepare=leaving(moved_and_disabled_keys, left)) as host:
                host.wait_for_screen(PROMPT)
                host.type(keys)
                output = host.finish()
                if isinstance(outcome, int):
                    self.assertEqual(host.process.returncode, outcome, output)
                else:
                    self.assertIn(outcome + "\n", output)
                self.assertNotIn(ASK_AGAIN, host.screen)
                self.assertEqual(host.terminal_mode(), left[0])

    def test_enter_typed_ahead_is_not_an_answer(self):
        with Host(host_environment(), prepare=enter_typed_ahead) as host:
            host.wait_for_screen(PROMPT)
            host.type(b"n\n")
            output = host.finish()
            self.assertIn(REFUSED + "\n", output)
            self.assertNotIn(ASK_AGAIN, host.screen)


# Every signal whose default action ends a process: those of the shared list,
# and real-time ones at either end (valgrind keeps SIGRTMAX for itself).
ENDING_SIGNALS = [getattr(signal, name) for name, _ in shared_list("ENDING_SIGNAL")] + [
    signal.SIGRTMIN, signal.SIGRTMIN + 1, signal.SIGRTMAX - 1]

# Those valgrind cannot deliver when they are sent from outside.
NOT_UNDER_VALGRIND = {getattr(signal, name) for name, sent in shared_list("ENDING_SIGNAL")
                      if sent == "no"}

# Faults raised by another thread of the host while the question waits: the
# host's --fault-on-sigusr2 kind, and the signal that ends it.
FAULTS = [(kind, getattr(signal, name)) for kind, name, _ in shared_list("QUESTION_FAULT")]


class HostSignals(unittest.TestCase):
    """Whatever ends the host while the terminal asks gives it its mode back
    first; a handler of the host's runs once everything is given back."""

    @staticmethod
    def in_raw_mode(*host_args):
        """The host with `host_args` on a terminal it left in raw mode, and a
        list that holds that mode once it starts."""
        left = []
        return Host(host_environment(), command=wrapped("TROVIK_HOST") + list(host_args),
                    prepare=leaving(raw_mode, left)), left

    def assert_nothing_left(self, host, left):
        self.assertIn("descriptors as before\n", host.stderr())
        self.assertEqual(host.terminal_mode(), left[0])

    def ended_by(self, signal_number, host_args=(), send=signal.SIGUSR2):
        host, left = self.in_raw_mode(*host_args)
        with host:
            host.wait_for_screen(PROMPT)
            os.kill(host.process.pid, send)
            output = host.finish()
            self.assertEqual(host.process.returncode, -signal_number, output + host.stderr())
            self.assertEqual(host.terminal_mode(), left[0])

    def test_every_ending_signal_at_its_default_action(self):
        wrapped_host = os.environ.get("TROVIK_TEST_WRAPPER")
        for number in ENDING_SIGNALS:
            if wrapped_host and number in NOT_UNDER_VALGRIND:
                continue
            with self.subTest(signal.Signals(number).name if number < signal.SIGRTMIN
                              else f"SIGRTMIN+{number - signal.SIGRTMIN}"):
                self.ended_by(number, send=number)

    def test_faults_in_another_thread(self):
        for kind, number in FAULTS:
            with self.subTest(kind):
                self.ended_by(number, [f"--fault-on-sigusr2={kind}"])

    def test_handler_leaving_by_siglongjmp_then_the_next_question(self):
        host, left = self.in_raw_mode("--jump-on-sigint")
        with host:
            host.expect(QUESTION_SHOWN)
            host.type(KEY["CtrlC"])
            host.expect(QUESTION_SHOWN)  # asked again, for 7 = 3
            host.type(b"yes\r")
            self.assertIn("value 3\n", host.finish())
            self.assertIn("jumped\n", host.stderr())
            self.assert_nothing_left(host, left)

    def test_cancelled_asking_thread_leaves_nothing_behind(self):
        host, left = self.in_raw_mode("--cancel-asking-thread", "--then-ask-again")
        with host:
            host.expect(QUESTION_SHOWN)
            os.kill(host.process.pid, signal.SIGUSR2)
            wait_until(host, lambda: "cancel requested" in host.stderr(), "the cancellation")
            host.type(b"yes\r")  # the question goes on, and is answered
            host.expect(QUESTION_SHOWN)  # the lock is free: 7 = 3 asks
            host.type(b"n\r")
            self.assertIn("value 2\n", host.finish())
            self.assertIn("asking thread cancelled\n", host.stderr())
            self.assert_nothing_left(host, left)


def ended(pid):
    """Whether the process is gone, or a zombie."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] == "Z"
    except (FileNotFoundError, ProcessLookupError):  # reaped, before or as it is read
        return True


def waiting_for_input(reports):
    """Whether the host waits for the terminal, as the question does once
    shown, until it is answered: so its wait reports tell (wait_reports.cpp)."""
    with open(reports, "rb") as waits:
        told = waits.read()
    return told.count(b"T") > told.count(b"t")


class JobControlShell(Host):
    """bash -i on a pseudo-terminal of its own, with job control, as a person
    runs programs. The shell's whole session is ended with it."""

    SHELL_PROMPT = b"job-shell$ "

    def __init__(self):
        self.scratch = tempfile.mkdtemp()
        env = host_environment(PS1=self.SHELL_PROMPT.decode(), TERM="dumb",
                               HISTFILE="/dev/null", INPUTRC="/dev/null")
        super().__init__(env, command=["bash", "--norc", "--noprofile", "-i"], interactive=True)
        self.expect(self.SHELL_PROMPT)

    def path(self, name):
        return os.path.join(self.scratch, name)

    def host_command(self, *args, reports=None):
        """The command line that runs the host: input from /dev/null, since a
        job reading the terminal is stopped, output to files; its waits for
        the terminal reported to the file `reports`, if given."""
        told = [] if reports is None else [
            "env", f"LD_PRELOAD={path_from_env('TROVIK_WAIT_REPORTS_MODULE')}",
            f"TROVIK_WAIT_REPORTS={reports}"]
        return (shlex.join(told + wrapped("TROVIK_HOST") + list(args)) +
                f" < /dev/null > {shlex.quote(self.path('out'))}"
                f" 2> {shlex.quote(self.path('err'))}")

    def run(self, line):
        self.type(line.encode() + b"\n")

    def ask(self, *args, reports=None):
        """Runs the host with `args` in the foreground until it asks; its pid."""
        self.run(self.host_command(*args, reports=reports))
        self.expect(QUESTION_SHOWN)
        return os.tcgetpgrp(self.master)

    def stopped(self):
        """Waits until the shell has reported its job stopped and prompts
        again; how often the question had been shown by then."""
        self.expect(b"Stopped")
        self.expect(self.SHELL_PROMPT)
        return self.screen.count(CAPTION)

    def host_output(self):
        try:
            with open(self.path("out")) as out:
                return out.read()
        except FileNotFoundError:
            return ""

    def host_stderr(self):
        with open(self.path("err")) as err:
            return err.read()

    def foreground(self):
        """The command name of the terminal's foreground process group."""
        try:
            with open(f"/proc/{os.tcgetpgrp(self.master)}/comm") as comm:
                return comm.read().strip()
        except (FileNotFoundError, OSError):
            return ""

    def close(self):
        session = self.process.pid
        for entry in os.listdir("/proc"):
            try:
                if entry.isdigit() and int(entry) != session and os.getsid(int(entry)) == session:
                    os.kill(int(entry), signal.SIGKILL)
            except ProcessLookupError:
                pass
        super().close()
        shutil.rmtree(self.scratch)


# Valgrind runs no program that Ctrl-Z can stop, with or without the library.
NO_CTRL_Z = unittest.skipIf(os.environ.get("TROVIK_TEST_WRAPPER"),
                            "Ctrl-Z stops no program valgrind runs")


class JobControl(unittest.TestCase):
    """The question under a job-control shell: only the foreground asks, and
    Ctrl-Z, fg, bg and kill work on a host that is asking."""

    def assert_refused_in_the_background(self, shell):
        wait_until(shell, lambda: "value" in shell.host_output(), "the host's end")
        self.assertIn(REFUSED + "\n", shell.host_output())

    def test_background_host_leaves_the_foreground_program_alone(self):
        # A foreground cat holds typed input, which the host must neither
        # take nor flush, under a terminal mode it must not change.
        dispositions = [("default", []), ("ignored", ["--ignore=21,22"]),
                        ("blocked", ["--block=21,22"])]  # SIGTTIN, SIGTTOU
        for name, args in dispositions:
            with self.subTest(name), JobControlShell() as shell:
                go = shell.path("go")
                os.mkfifo(go)
                shell.run(f"(read go < {shlex.quote(go)}; exec {shell.host_command(*args)}) &")
                shell.expect(shell.SHELL_PROMPT)
                shell.run("cat")
                wait_until(shell, lambda: shell.foreground() == "cat", "cat in the foreground")
                mode = shell.terminal_mode()
                shell.type(b"abc")
                shell.wait_for_screen(b"abc")  # echoed: the terminal has taken it in
                with open(go, "w") as start:
                    start.write("go\n")
                self.assert_refused_in_the_background(shell)
                self.assertEqual(shell.terminal_mode(), mode)
                shell.type(b"def\n")
                shell.expect(b"abcdef\r\nabcdef\r\n")  # echoed, then written back by cat
                self.assertNotIn(CAPTION, shell.screen)
                shell.type(KEY["CtrlD"])
                shell.expect(shell.SHELL_PROMPT)

    @NO_CTRL_Z
    def test_ctrl_z_then_fg_asks_again(self):
        hosts = [("default actions", [], []),
                 ("the host's own handlers", ["--raw", "--job-control-handlers"],
                  ["tstp handler: the host's mode\n", "cont handler ran\n"])]
        for name, args, reports in hosts:
            with self.subTest(name), JobControlShell() as shell:
                shell.ask(*args)
                shell.type(KEY["CtrlZ"])
                shell.stopped()
                shell.run("fg")
                shell.expect(QUESTION_SHOWN)
                shell.type(b"yes\r")
                shell.expect(shell.SHELL_PROMPT)
                self.assertIn(CONSENTED + "\n", shell.host_output())
                for report in reports:
                    self.assertIn(report, shell.host_stderr())

    @NO_CTRL_Z
    def test_ctrl_z_stops_a_pipeline_of_two_asking_hosts(self):
        # Both ends of a pipeline ask: one shows its question, the other waits
        # its turn; Ctrl-Z still stops the whole job, and after fg each is
        # asked in turn.
        with JobControlShell() as shell:
            outputs = [shell.path("out1"), shell.path("out2")]
            host = shlex.join(wrapped("TROVIK_HOST"))
            shell.run(" | ".join(f"{host} < /dev/null > {shlex.quote(out)} 2> /dev/null"
                                 for out in outputs))
            shell.expect(QUESTION_SHOWN)
            shell.type(KEY["CtrlZ"])
            shell.stopped()
            shell.run("fg")
            for answer in (b"yes\r", b"n\r"):
                shell.expect(QUESTION_SHOWN)
                shell.type(answer)
            shell.expect(shell.SHELL_PROMPT)
            values = []
            for out in outputs:
                with open(out) as output:
                    values += re.findall(r"^value \d+$", output.read(), re.M)
            self.assertEqual(sorted(values), sorted([CONSENTED, REFUSED]))

    @NO_CTRL_Z
    def test_signal_taken_while_stopped_then_fg(self):
        # The question ends without being shown again, and the host has its
        # own mode back, not the one the shell put meanwhile.
        with JobControlShell() as shell:
            host = shell.ask("--raw", "--jump-on-sigint")
            shell.type(KEY["CtrlZ"])
            shown = shell.stopped()
            os.kill(host, signal.SIGINT)  # pending while stopped
            shell.run("fg")
            wait_until(shell, lambda: "jumped" in shell.host_stderr(), "the host's handler")
            self.assertIn("mode: the host's\n", shell.host_stderr())
            shell.expect(QUESTION_SHOWN)  # 7 = 3 asks
            self.assertEqual(shell.screen.count(CAPTION), shown + 1)
            shell.type(b"yes\r")
            shell.expect(shell.SHELL_PROMPT)
            self.assertIn("value 3\n", shell.host_output())

    def test_ctrl_c_ends_the_host(self):
        with JobControlShell() as shell:
            host = shell.ask()
            shell.type(KEY["CtrlC"])
            wait_until(shell, lambda: ended(host), "the host's end")
            shell.expect(shell.SHELL_PROMPT)
            self.assertNotIn(b"Stopped", shell.screen)
            self.assertNotIn("value", shell.host_output())

    @NO_CTRL_Z
    def test_ctrl_z_then_bg_refuses_without_a_word(self):
        # Nor does it take what is typed ahead for the program that has the
        # terminal next: the shell reads its line a byte at a time.
        with JobControlShell() as shell:
            shell.ask()
            shell.type(KEY["CtrlZ"])
            shown = shell.stopped()
            shell.type(b"bg; cat\nabc")
            self.assert_refused_in_the_background(shell)
            shell.type(b"def\n")
            shell.expect(b"abcdef\r\n")
            self.assertEqual(shell.screen.count(CAPTION), shown)
            shell.type(KEY["CtrlD"])
            shell.expect(shell.SHELL_PROMPT)

    @NO_CTRL_Z
    def test_ctrl_z_then_kill_ends_the_host_unasked(self):
        with JobControlShell() as shell:
            host = shell.ask()
            shell.type(KEY["CtrlZ"])
            shown = shell.stopped()
            # What the shell's "kill %1" sends, sent here: the shell's own
            # kill has it report the job as stopped at the next prompt, and
            # then, at times, not report its end at all.
            os.killpg(host, signal.SIGTERM)
            os.killpg(host, signal.SIGCONT)
            wait_until(shell, lambda: ended(host), "the host's end")
            shell.run("")  # the shell tells at its next prompt
            shell.expect(b"Terminated")
            self.assertEqual(shell.screen.count(CAPTION), shown)
            self.assertNotIn("value", shell.host_output())

    def stopped_asking_then_continued_in_the_background(self, shell, foreground, *args):
        """The host asking in raw mode, stopped from outside (so that it cannot
        give its mode back) and continued in the background while
        `foreground` runs; its pid."""
        reports = shell.path("waits")
        host = shell.ask("--raw", *args, reports=reports)
        # Stopped before it waits for the answer, it would go on in the
        # background to a read that fails, and end refused unsignalled.
        wait_until(shell, lambda: waiting_for_input(reports), "the host's wait for an answer")
        os.kill(host, signal.SIGSTOP)
        shell.stopped()
        # One line: the shell has read it all when the host goes on.
        shell.run(f"bg; {foreground}")
        name = foreground.split()[0]
        wait_until(shell, lambda: shell.foreground() == name, f"{name} in the foreground")
        return host

    def test_stopped_asking_and_continued_in_the_background(self):
        # Ended there by a signal, or by a fault in another thread, the host
        # must not put its mode back on the terminal cat now holds, nor write
        # to it.
        endings = [("a signal", [], signal.SIGTERM),
                   ("a fault", ["--fault-on-sigusr2=segv"], signal.SIGUSR2)]
        for name, args, sent in endings:
            with self.subTest(name), JobControlShell() as shell:
                self.assert_ended_in_the_background_untouched(shell, args, sent)

    def assert_ended_in_the_background_untouched(self, shell, args, sent):
        host = self.stopped_asking_then_continued_in_the_background(shell, "cat", *args)
        mode = shell.terminal_mode()
        shown = shell.screen.count(CAPTION)
        shell.type(b"abc")
        shell.wait_for_screen(b"abc")
        os.kill(host, sent)
        wait_until(shell, lambda: ended(host), "the host's end")
        self.assertEqual(shell.terminal_mode(), mode)
        shell.type(b"def\n")
        shell.expect(b"abcdef\r\nabcdef\r\n")
        self.assertEqual(shell.screen.count(CAPTION), shown)
        shell.type(KEY["CtrlD"])
        shell.expect(shell.SHELL_PROMPT)

    def test_stopped_asking_then_input_for_the_foreground(self):
        # A line typed for the foreground program (which does not read it) is
        # no answer: the host is refused, is not stopped for reading, and
        # takes none of it.
        with JobControlShell() as shell:
            self.stopped_asking_then_continued_in_the_background(shell, "sleep 1000")
            mode = shell.terminal_mode()
            shell.type(b"abc\n")
            wait_until(shell, lambda: "value" in shell.host_output(), "the host's end")
            self.assertIn(REFUSED + "\n", shell.host_output())
            self.assertEqual(shell.terminal_mode(), mode)
            self.assertEqual(shell.unread(), 4)
            shell.type(KEY["CtrlC"])
            shell.expect(shell.SHELL_PROMPT)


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

    def answer(self, typed, prepare=None):
        with Host(self.env, prepare=prepare) as host:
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

    def test_da_padded_to_the_longest_line_consents(self):
        _, output = self.answer(["да".encode(self.CODEC) + b" " * 61 + b"\n"])  # 63 bytes
        self.assertIn(CONSENTED + "\n", output)

    def test_backspace_erases_one_letter(self):
        # ё is a byte that UTF-8 would take for the tail of a letter: Backspace
        # erases it alone, not the д before it too, also where the terminal
        # was left erasing UTF-8 characters.
        for name, prepare in (("as opened", None), ("left in UTF-8 mode", utf8_input)):
            with self.subTest(name):
                _, output = self.answer(["дё".encode(self.CODEC) + KEY["Backspace"] +
                                         "а\n".encode(self.CODEC) + KEY["CtrlD"]], prepare)
                self.assertIn(CONSENTED + "\n", output)

    def test_ctype_alone_names_the_codeset(self):
        # The codeset is LC_CTYPE's, whatever another category names: here a
        # locale that is not installed, which a lookup of every category fails.
        env = dict(self.env, LC_CTYPE=self.env["LC_ALL"], LC_MESSAGES="xx_XX.NONE")
        del env["LC_ALL"]
        with Host(env) as host:
            host.wait_for_screen(self.encoded(PROMPT))
            host.type(b"\n")
            host.finish()
            self.assertIn(self.encoded(CAPTION + b"\r\n" + TEXT + PROMPT), host.screen)

    def test_da_typed_in_utf8_is_another_word(self):
        _, output = self.answer(["да\n".encode(), KEY["CtrlD"]])
        self.assertIn(REFUSED + "\n", output)


class Koi8rTerminal(EncodedTerminal, unittest.TestCase):
    CODESET, CODEC = "KOI8-R", "koi8-r"


class Cp1251Terminal(EncodedTerminal, unittest.TestCase):
    CODESET, CODEC = "CP1251", "cp1251"


if __name__ == "__main__":
    unittest.main()
