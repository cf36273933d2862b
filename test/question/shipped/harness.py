"""Runs programs of the shipped library the way a person would meet them:
with a pseudo-terminal as their controlling terminal, and, where asked, on a
virtual X display of their own.

Paths come from the environment that CTest sets; TROVIK_TEST_WRAPPER, when
set, is a command prefix for the host (valgrind, for instance). Waits are
long because a wrapped host may be many times slower; nothing here measures
speed."""

import fcntl
import os
import re
import select
import shlex
import struct
import subprocess
import tempfile
import termios
import time

WAIT = 300.0  # seconds for anything to happen before a test gives up

CAPTION = "Заполнение".encode()
TEXT = "Ключ уже существует, заменить значение?".encode()
PROMPT = " [Да/нет] ".encode()
QUESTION = TEXT + PROMPT  # the line the terminal question ends with
ASK_AGAIN = "Да или нет? ".encode()

CONSENTED = "value 2"  # the host's report when the replacement was made
REFUSED = "value 1"

HOST_INPUT = b"n\nthe host's own data, not an answer\n"


def path_from_env(name):
    path = os.environ.get(name)
    if not path:
        raise RuntimeError(f"{name} is not set; run this test through ctest")
    return path


def wrapped(program_variable):
    """The command that runs the program the environment names, under the
    wrapper, if any."""
    wrapper = shlex.split(os.environ.get("TROVIK_TEST_WRAPPER", ""))
    return wrapper + [path_from_env(program_variable)]


def host_environment(**changes):
    """The test's environment without any display, changed as given; a value
    of None removes a variable."""
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    env["LC_ALL"] = "C.UTF-8"  # a desktop session's locale; Xlib draws Cyrillic only in UTF-8
    for name, value in changes.items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    return env


class Host:
    """One run of the host. Its standard input is a pipe carrying HOST_INPUT,
    its output goes to files, and its controlling terminal is a fresh pty
    (or none at all with terminal=False). With interactive=True it runs
    `command` instead, with the pty as its standard streams too, as a person
    at a terminal would run a program. `prepare`, when given, is called with
    the pty's two ends before the host starts: to set the mode a host leaves
    the terminal in, or to type ahead."""

    def __init__(self, env, terminal=True, command=None, interactive=False, prepare=None):
        self.screen = b""
        self.master = None
        self._seen = 0  # where the last expectation was met on the screen
        self._out = tempfile.TemporaryFile()
        self._err = tempfile.TemporaryFile()
        self._slave = None
        take_terminal = None
        if terminal:
            self.master, self._slave = os.openpty()
            slave_name = os.ttyname(self._slave)
            if prepare is not None:
                prepare(self.master, self._slave)

            def take_terminal():
                # A session leader's first terminal becomes its controlling one.
                os.close(os.open(slave_name, os.O_RDWR))

        streams = dict(stdin=subprocess.PIPE, stdout=self._out, stderr=self._err)
        if interactive:
            streams = dict(stdin=self._slave, stdout=self._slave, stderr=self._slave)
        self.process = subprocess.Popen(
            command or wrapped("TROVIK_HOST"), env=env, start_new_session=True,
            preexec_fn=take_terminal, **streams)
        if not interactive:
            self.process.stdin.write(HOST_INPUT)
            self.process.stdin.close()

    def read_screen(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if ready:
            self.screen += os.read(self.master, 4096)

    def wait_for_screen(self, expected):
        """Waits until the terminal has shown `expected`."""
        self._wait_for(expected, 0)

    def expect(self, expected):
        """Waits until the terminal has shown `expected` since the last
        expectation met, and moves past it."""
        self._seen = self._wait_for(expected, self._seen) + len(expected)

    def _wait_for(self, expected, start):
        deadline = time.monotonic() + WAIT
        while expected not in self.screen[start:]:
            if self.process.poll() is not None:
                self.read_screen(0)
                if expected not in self.screen[start:]:
                    raise AssertionError(
                        f"program ended without showing {expected!r}; screen {self.screen!r}, "
                        f"stderr {self.stderr()!r}")
            if time.monotonic() > deadline:
                raise AssertionError(f"{expected!r} never appeared; screen {self.screen!r}")
            self.read_screen(0.1)
        return self.screen.index(expected, start)

    def type(self, keys):
        os.write(self.master, keys)

    def terminal_mode(self):
        """The pty's mode now, as termios.tcgetattr gives it."""
        return termios.tcgetattr(self._slave)

    def unread(self):
        """Bytes of whole lines typed and not yet read, as FIONREAD counts them."""
        return struct.unpack("i", fcntl.ioctl(self._slave, termios.FIONREAD, b"\0" * 4))[0]

    def finish(self):
        """Waits for the host to end; returns its standard output as text."""
        try:
            self.process.wait(timeout=WAIT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise AssertionError(f"host did not end; screen {self.screen!r}")
        if self.master is not None:
            while select.select([self.master], [], [], 0)[0]:
                chunk = os.read(self.master, 4096)
                if not chunk:
                    break
                self.screen += chunk
        self._out.seek(0)
        return self._out.read().decode(errors="replace")

    def stderr(self):
        self._err.seek(0)
        return self._err.read().decode(errors="replace")

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        for fd in (self.master, self._slave):
            if fd is not None:
                os.close(fd)
        self._out.close()
        self._err.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Xvfb:
    """A virtual X server on a display number it picks itself (so tests may
    run side by side), stopped on exit."""

    options = ()  # more of the server's options, for a kind of server of its own

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            # -noreset: a server that resets as its last client leaves drops
            # the connection of the next one, which may be the dialog's.
            ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset",
             "-screen", "0", "800x600x24", *self.options],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + WAIT
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], 1.0)
            chunk = os.read(read_end, 16) if ready else b""
            if ready and not chunk or time.monotonic() > deadline:
                os.close(read_end)
                self.__exit__()
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()

    def run(self, *command):
        env = dict(os.environ, DISPLAY=self.display)
        return subprocess.run(command, env=env, capture_output=True, text=True, check=True,
                              timeout=WAIT).stdout

    def tree(self):
        """The window tree; xwininfo fails where a window goes as it lists it,
        and is asked again."""
        deadline = time.monotonic() + WAIT
        while True:
            try:
                return self.run("xwininfo", "-root", "-tree")
            except subprocess.CalledProcessError:
                if time.monotonic() > deadline:
                    raise

    def is_viewable(self, window):
        """False too for a window gone since it was listed."""
        try:
            return "IsViewable" in self.run("xwininfo", "-id", window)
        except subprocess.CalledProcessError:
            return False

    def viewable_windows_named(self, title):
        """The ids of the viewable windows named `title` now. Names are read
        with xwininfo, which knows UTF-8 titles; an answered window may
        linger unmapped, so it must be viewable too."""
        pattern = re.compile(r'^\s+(0x[0-9a-f]+) "' + re.escape(title) + '"', re.M)
        return [window for window in pattern.findall(self.tree()) if self.is_viewable(window)]

    def viewable_window(self, title, host, besides=()):
        """The id of a viewable top-level window named `title`, other than
        those in `besides`, once the host shows it."""
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            for window in self.viewable_windows_named(title):
                if window not in besides:
                    return window
            if host.process.poll() is not None:
                raise AssertionError(f"host ended without a window; stderr {host.stderr()!r}")
            host.read_screen(0.2)
            if CAPTION in host.screen:
                raise AssertionError(f"the terminal was asked instead; stderr {host.stderr()!r}")
        raise AssertionError(f"no viewable window named {title!r}")
