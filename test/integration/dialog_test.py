"""The shipped library's question as a desktop dialog, on a virtual X display
of the test's own, answered the way a person would; and the terminal taking
over wherever the dialog cannot be shown."""

import contextlib
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import processes
from harness import (CAPTION, CONSENTED, HOST_INPUT, PROMPT, REFUSED, WAIT, FrozenDisplay, Host,
                     Xvfb, host_environment, path_from_env, unused_display, wrapped)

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


class DialogTest(unittest.TestCase):
    def setUp(self):
        processes.become_subreaper()
        self.xvfb = Xvfb().__enter__()
        self.addCleanup(self.xvfb.__exit__)

    def assert_host_ended_with(self, host, outcome):
        """The host's output says `outcome` and shows its buffered line once;
        its exit handler and static destructor ran once each, in the host;
        no dialog is left behind."""
        output = host.finish()
        self.assertEqual(host.process.returncode, 0, host.stderr())
        self.assertEqual(output, f"asking\n{outcome}\nstdin {HOST_INPUT.decode()}")
        for what in ("exit handler", "static destructor"):
            self.assertEqual(re.findall(what + r" in (\d+)", host.stderr()),
                             [str(host.process.pid)], what)
        self.assertEqual(processes.leftover_dialogs(host.process.pid, os.getpid()), [])

    @contextlib.contextmanager
    def shown_dialog(self, host_args=()):
        """A host run with `host_args`, and its dialog's window once shown."""
        command = wrapped("TROVIK_HOST") + list(host_args)
        with Host(host_environment(DISPLAY=self.xvfb.display), command=command) as host:
            yield host, self.xvfb.viewable_window(TITLE, host)

    def assert_answered(self, answer, outcome, host_args=()):
        """The dialog of a host run with `host_args`, answered by `answer`,
        leaves `outcome`, and the terminal is not asked as well."""
        with self.shown_dialog(host_args) as (host, window):
            answer(self.xvfb, window)
            self.assert_host_ended_with(host, outcome)
            self.assertNotIn(CAPTION, host.screen, "the terminal was asked as well")

    def assert_unanswered_goes_to_terminal(self, end_dialog, typed, outcome):
        """A dialog ended by `end_dialog(window)` before it was answered hands
        the question to the terminal, where `typed` leaves `outcome`."""
        with Host(host_environment(DISPLAY=self.xvfb.display)) as host:
            end_dialog(self.xvfb.viewable_window(TITLE, host))
            host.wait_for_screen(PROMPT)
            host.type(typed)
            self.assert_host_ended_with(host, outcome)


class Dialog(DialogTest):

    def test_answers(self):
        for name, answer, outcome in ANSWERS:
            with self.subTest(name):
                self.assert_answered(answer, outcome)

    def test_destroyed_window_hands_over_to_terminal(self):
        # xdotool's windowclose destroys the window rather than asking it to
        # close: the dialog ends unanswered, so the terminal asks instead.
        self.assert_unanswered_goes_to_terminal(
            lambda window: self.xvfb.run("xdotool", "windowclose", window), b"\n", CONSENTED)

    def test_terminal_when_no_dialog_can_be_shown(self):
        broken_sdl = tempfile.TemporaryDirectory()
        self.addCleanup(broken_sdl.cleanup)
        with open(os.path.join(broken_sdl.name, "libSDL2-2.0.so.0"), "w") as library:
            library.write("not a shared library\n")
        lone_library = tempfile.TemporaryDirectory()
        self.addCleanup(lone_library.cleanup)
        shutil.copy(path_from_env("TROVIK_LIBRARY"),
                    os.path.join(lone_library.name, "libtrovik.so.1"))
        live = self.xvfb.display
        cases = [
            ("DISPLAY pointing at nothing", {"DISPLAY": unused_display()}),
            ("a locale the dialog cannot draw the text in", {"DISPLAY": live, "LC_ALL": "C"}),
            ("a locale that is not installed",
             {"DISPLAY": live, "LC_ALL": "ru_RU.UTF-8-not-installed"}),
            ("SDL2 not loadable", {"DISPLAY": live, "LD_LIBRARY_PATH": broken_sdl.name}),
            ("SDL2 without a message box",
             {"DISPLAY": live, "LD_LIBRARY_PATH": path_from_env("TROVIK_SDL_WITHOUT_DIALOG")}),
            ("the library without trovik-dialog beside it",
             {"DISPLAY": live, "LD_LIBRARY_PATH": lone_library.name}),
        ]
        for name, env in cases:
            with self.subTest(name), Host(host_environment(**env)) as host:
                host.wait_for_screen(PROMPT)
                self.assertNotIn(TITLE, self.xvfb.run("xwininfo", "-root", "-tree"))
                host.type(b"\n")
                self.assert_host_ended_with(host, CONSENTED)


class DialogInRealHosts(DialogTest):
    """The dialog where real hosts put it: with threads, with signals and
    children of their own, with a display that breaks or freezes, with
    descriptors left open, and a host that dies while the question is open."""

    def test_busy_threads_ignored_sigchld_closed_stdin(self):
        # A fork of the host hung on its locale lock in most runs: three runs.
        cases = [(f"eight busy threads, run {run}", ["--busy-threads=8"], "Return", CONSENTED)
                 for run in (1, 2, 3)]
        cases += [
            ("SIGCHLD ignored, Return", ["--ignore-sigchld"], "Return", CONSENTED),
            ("SIGCHLD ignored, Escape", ["--ignore-sigchld"], "Escape", REFUSED),
            # The answer pipe then comes as descriptors 0 and 3, so the write end
            # is already where the program expects it.
            ("standard input closed", ["--without-stdin"], "Return", CONSENTED),
        ]
        for name, args, key, outcome in cases:
            with self.subTest(name):
                self.assert_answered(press(key), outcome, args)

    def test_signals_the_host_catches(self):
        # Each one interrupts the library's wait for the answer; the wait
        # goes on, and the answer is still the dialog's.
        with self.shown_dialog(["--catch-sigusr1"]) as (host, window):
            for _ in range(5):
                host.process.send_signal(signal.SIGUSR1)
                time.sleep(0.05)
            press("Return")(self.xvfb, window)
            self.assert_host_ended_with(host, CONSENTED)
            self.assertNotIn(CAPTION, host.screen, "the terminal was asked as well")

    def test_two_threads_asking_at_once(self):
        # Each question has a dialog of its own, and each answer reaches the
        # thread that asked: one consents, the other refuses.
        with self.shown_dialog(["--ask-on-a-thread"]) as (host, first):
            second = self.xvfb.viewable_window(TITLE, host, besides=[first])
            press("Return")(self.xvfb, first)
            press("Escape")(self.xvfb, second)
            output = host.finish()
            own = CONSENTED if CONSENTED in output else REFUSED
            self.assert_host_ended_with(host, own)
            other = re.findall(r"^thread (value \d+)$", host.stderr(), re.M)
            self.assertEqual(sorted([own] + other), sorted([CONSENTED, REFUSED]))

    def test_connection_killed_hands_over_to_terminal(self):
        # The X server drops the dialog's connection (xdotool windowkill is
        # XKillClient); Xlib ends that process with exit(), which must not be
        # a copy of the host: its handlers run once, in the host itself.
        self.assert_unanswered_goes_to_terminal(
            lambda window: self.xvfb.run("xdotool", "windowkill", window), b"n\n", REFUSED)

    def test_dialog_ends_with_its_host(self):
        with Host(host_environment(DISPLAY=self.xvfb.display)) as host:
            self.xvfb.viewable_window(TITLE, host)
            _, group = processes.dialog_group(host.process.pid, WAIT)
            host.process.kill()
            killed = time.monotonic()
            host.process.wait()
            while any(processes.alive(pid) for pid in group) and time.monotonic() - killed < 2:
                time.sleep(0.02)
            gone_after = time.monotonic() - killed
            processes.reap(group)
            self.assertFalse([pid for pid in group if processes.alive(pid)],
                             "the dialog outlived its host by 2 s")
            self.assertNotIn(TITLE, self.xvfb.run("xwininfo", "-root", "-tree"))
            print(f"\n  {len(group)} dialog processes gone {gone_after:.2f} s after the host")

    def test_frozen_display_hands_over_to_terminal(self):
        with FrozenDisplay() as frozen, Host(host_environment(DISPLAY=frozen.name)) as host:
            started = time.monotonic()
            host.wait_for_screen(PROMPT)
            waited = time.monotonic() - started
            self.assertTrue(frozen.accepted, "the dialog never reached the frozen display")
            host.type(b"\n")
            self.assert_host_ended_with(host, CONSENTED)
            print(f"\n  the terminal asked {waited:.1f} s after the host started")

    def test_descriptors(self):
        # The program holds /dev/null as its standard streams and the answer
        # pipe as descriptor 3; no process of the dialog holds anything else
        # of the host's, though the host left descriptors inheritable.
        with Host(host_environment(DISPLAY=self.xvfb.display)) as host:
            self.xvfb.viewable_window(TITLE, host)
            program_pid, group = processes.dialog_group(host.process.pid, WAIT)
            program = processes.open_files(program_pid)
            self.assertEqual([program[fd][0] for fd in (0, 1, 2)], ["/dev/null"] * 3)
            self.assertRegex(program[3][0], r"^pipe:")
            host_files = {identity for _, identity in
                          processes.open_files(host.process.pid).values()}
            for pid in group:
                shared = {name for name, identity in processes.open_files(pid).values()
                          if identity in host_files}
                self.assertEqual(shared, {program[3][0]}, f"process {pid} of the dialog")
            press("Escape")(self.xvfb, self.xvfb.viewable_window(TITLE, host))
            self.assert_host_ended_with(host, REFUSED)


class InstalledTree(DialogTest):
    def test_multiarch_tree_moved_after_install(self):
        # Debian's layout (lib/<triplet>, libexec) installed, then moved
        # elsewhere: the library still finds its program from where it lies.
        work = tempfile.TemporaryDirectory()
        self.addCleanup(work.cleanup)
        build, prefix, moved = (os.path.join(work.name, d) for d in ("build", "prefix", "moved"))
        libdir = "lib/x86_64-linux-gnu"
        cmake = path_from_env("TROVIK_CMAKE")
        for command in (
                [cmake, "-S", path_from_env("TROVIK_SOURCE_DIR"), "-B", build, "-G", "Ninja",
                 "-DBUILD_TESTING=OFF", "-DCMAKE_BUILD_TYPE=Release",
                 "-DCMAKE_CXX_COMPILER=" + path_from_env("TROVIK_CXX"),
                 "-DCMAKE_INSTALL_LIBDIR=" + libdir],
                [cmake, "--build", build],
                [cmake, "--install", build, "--prefix", prefix]):
            subprocess.run(command, check=True, capture_output=True, timeout=WAIT)
        self.assertTrue(os.access(os.path.join(prefix, "libexec/trovik/trovik-dialog"), os.X_OK))
        os.rename(prefix, moved)
        env = host_environment(DISPLAY=self.xvfb.display,
                               LD_LIBRARY_PATH=os.path.join(moved, libdir))
        with Host(env) as host:
            window = self.xvfb.viewable_window(TITLE, host)
            program, _ = processes.dialog_group(host.process.pid, WAIT)
            self.assertEqual(os.readlink(f"/proc/{program}/exe"),
                             os.path.join(moved, "libexec/trovik/trovik-dialog"))
            press("Return")(self.xvfb, window)
            self.assert_host_ended_with(host, CONSENTED)


if __name__ == "__main__":
    unittest.main()
