"""The shipped library's question as a desktop dialog, with the library and
its program as installed, on a virtual X server and a headless Wayland
compositor of the test's own, answered the way a person would, by keys or
through a screen reader; and the terminal taking over wherever the dialog
cannot be shown."""

import contextlib
import json
import os
import re
import select
import shutil
import signal
import socket
import stat
import subprocess
import tempfile
import time
import unittest

import processes
from dialog_program import DialogProgram
from displays import (DeadX11Display, OtherWindow, Proxy, RuntimeDirectory, Weston, X11Proxy,
                      XvfbWithCookie)
from harness import (CAPTION, CONSENTED, HOST_INPUT, PROMPT, REFUSED, TEXT, WAIT, Host, Xvfb,
                     host_environment, path_from_env, wrapped)

TITLE = CAPTION.decode()
YES = "Да"
NO = "Нет"


def dialog_environment(runtime, **changes):
    """The host's environment for the dialog tests: the installed library
    first on its path, a runtime directory of the test's own, no session bus
    (unless a test brings its own), and nothing GTK would load from the
    environment; changed as given, a value of None removing a variable."""
    cleared = dict.fromkeys(("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "GDK_BACKEND",
                             "GTK_MODULES", "LD_PRELOAD"))
    return host_environment(**{**cleared, "XDG_RUNTIME_DIR": runtime,
                               "LD_LIBRARY_PATH": path_from_env("TROVIK_INSTALLED_LIBDIR"),
                               **changes})


def dialog_reports(host, program):
    """The reports the host has read from its dialog `program` so far, each
    with the time it read it (time.monotonic(): CLOCK_MONOTONIC, as the
    host's)."""
    return [(report, float(at) / 1000) for report, at in re.findall(
        rf"^dialog {program} report (\S) at ([\d.]+)$", host.stderr(), re.M)]


def next_report(host, program, wanted, since):
    """The time of `program`'s first report of `wanted` read after `since`;
    None if the program ends first."""
    deadline = time.monotonic() + WAIT
    while time.monotonic() < deadline:
        for report, at in dialog_reports(host, program):
            if report in wanted and at > since:
                return at
        if not processes.alive(program):
            return None
        time.sleep(0.02)
    raise AssertionError(f"no report {wanted!r} after {since}; stderr {host.stderr()!r}")


def host_says(host, line):
    """Waits until the host has written `line` on its standard error."""
    pattern = re.compile(f"^{re.escape(line)}$", re.M)
    deadline = time.monotonic() + WAIT
    while not pattern.search(host.stderr()):
        if host.process.poll() is not None and not pattern.search(host.stderr()):
            raise AssertionError(f"the host ended without {line!r}; stderr {host.stderr()!r}")
        if time.monotonic() > deadline:
            raise AssertionError(f"the host never said {line!r}; stderr {host.stderr()!r}")
        time.sleep(0.02)


def window_program(xvfb, window):
    return int(xvfb.run("xdotool", "getwindowpid", window))


def when_taken(xvfb, window, host, keys, since):
    """Types `keys` once the dialog's answers are taken after `since`, and
    again at each time they are taken once more, should they have been held
    again before the keys came (a focus event the dialog read late), until
    the program has ended: when the keys that answered were typed."""
    program = window_program(xvfb, window)
    while (taken := next_report(host, program, "R", since)) is not None:
        typed = time.monotonic()
        xvfb.run("xdotool", "key", *keys)
        since = taken
        if next_report(host, program, "H", since) is None:
            return typed
    raise AssertionError(f"the dialog ended unanswered; stderr {host.stderr()!r}")


def press(*keys):
    """Keys typed into the dialog's window, focused first (GTK 3 ignores the
    synthetic events of `xdotool key --window`), once its answers are taken."""
    def answer(xvfb, window, host):
        since = time.monotonic()
        xvfb.run("xdotool", "windowfocus", "--sync", window)
        return when_taken(xvfb, window, host, keys, since)
    return answer


def close(xvfb, window, host):
    xvfb.run(path_from_env("TROVIK_CLOSE_WINDOW"), window)


# How the person answers the dialog, and what the table holds afterwards.
ANSWERS = [
    ("Return", press("Return"), CONSENTED),
    ("space, on the focused Да", press("space"), CONSENTED),
    ("Left to Нет, then space", press("Left", "space"), REFUSED),
    # Each button's mnemonic, whatever has the focus.
    ("Left to Нет, then Alt+Д", press("Left", "alt+Cyrillic_de"), CONSENTED),
    ("Alt+Н", press("alt+Cyrillic_en"), REFUSED),
    ("Escape", press("Escape"), REFUSED),
    ("closing the window", close, REFUSED),
]


def stale_socket(directory):
    """A Unix socket's file nobody listens on any more, as a compositor that
    died leaves it."""
    path = os.path.join(directory, "wayland-stale")
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(path)
    listener.close()
    return path


class DialogTest(unittest.TestCase):
    def setUp(self):
        processes.become_subreaper()
        # Last of all, whatever a failed test left below it (orphans come to
        # it), so that no test leaves a process behind.
        self.addCleanup(lambda: processes.end(processes.descendants(os.getpid())))
        self.runtime = self.enter(RuntimeDirectory()).path
        self.xvfb = self.enter(Xvfb())

    def enter(self, context):
        value = context.__enter__()
        self.addCleanup(context.__exit__, None, None, None)
        return value

    def environment(self, **changes):
        return dialog_environment(self.runtime, **{"DISPLAY": self.xvfb.display, **changes})

    def frozen_display(self):
        """A display that accepts connections and never answers."""
        return X11Proxy(self.xvfb.display, stall_after=0)

    def assert_host_ended_with(self, host, outcome):
        """The host's output says `outcome` and shows its buffered line once;
        its exit handler and static destructor ran once each, in the host; it
        has no dialog program left as a child, and no dialog is left behind."""
        output = host.finish()
        self.assertEqual(host.process.returncode, 0, host.stderr())
        self.assertEqual(output, f"asking\n{outcome}\nstdin {HOST_INPUT.decode()}")
        for what in ("exit handler", "static destructor"):
            self.assertEqual(re.findall(what + r" in (\d+)", host.stderr()),
                             [str(host.process.pid)], what)
        self.assertEqual(re.findall(r"^dialog children left (\d+)$", host.stderr(), re.M), ["0"])
        self.assertEqual(processes.leftover_dialogs(host.process.pid, os.getpid()), [])

    @contextlib.contextmanager
    def shown_dialog(self, host_args=(), **changes):
        """A host run with `host_args`, and its dialog's window once shown."""
        command = wrapped("TROVIK_HOST") + list(host_args)
        with Host(self.environment(**changes), command=command) as host:
            yield host, self.xvfb.viewable_window(TITLE, host)

    def assert_answered(self, answer, outcome, host_args=(), **changes):
        """The dialog of a host run with `host_args`, answered by `answer`,
        leaves `outcome`, and the terminal is not asked as well."""
        with self.shown_dialog(host_args, **changes) as (host, window):
            answer(self.xvfb, window, host)
            self.assert_host_ended_with(host, outcome)
            self.assertNotIn(CAPTION, host.screen, "the terminal was asked as well")

    def assert_terminal_asks(self, env, typed=b"\n", outcome=CONSENTED, command=None):
        """The terminal asks a host run in `env`, and `typed` there leaves
        `outcome`; no dialog window is left on the test's X server."""
        with Host(env, command=command) as host:
            host.wait_for_screen(PROMPT)
            host.type(typed)
            self.assert_host_ended_with(host, outcome)
        self.assertNotIn(TITLE, self.xvfb.run("xwininfo", "-root", "-tree"))

    def assert_unanswered_goes_to_terminal(self, end_dialog, typed, outcome, host_args=()):
        """A dialog ended by `end_dialog(window)` before it was answered hands
        the question to the terminal, where `typed` leaves `outcome`."""
        with self.shown_dialog(host_args) as (host, window):
            end_dialog(window)
            host.wait_for_screen(PROMPT)
            host.type(typed)
            self.assert_host_ended_with(host, outcome)


class Dialog(DialogTest):

    def test_answers(self):
        for name, answer, outcome in ANSWERS:
            with self.subTest(name):
                self.assert_answered(answer, outcome)

    def test_window(self):
        # A modal dialog titled with the caption, of a class of its own,
        # drawn without GL.
        with self.shown_dialog() as (host, window):
            properties = self.xvfb.run("xprop", "-id", window, "WM_CLASS", "_NET_WM_NAME",
                                       "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE")
            icon = self.xvfb.run("xprop", "-id", window, "-notype", "-len", "8", "_NET_WM_ICON")
            geometry = self.xvfb.run("xwininfo", "-id", window)
            program, _ = processes.dialog_group(host.process.pid, WAIT)
            with open(f"/proc/{program}/maps") as maps:
                libraries = {line.split()[-1].rsplit("/", 1)[-1] for line in maps if ".so" in line}
            press("Escape")(self.xvfb, window, host)
            self.assert_host_ended_with(host, REFUSED)
        self.assertIn('WM_CLASS(STRING) = "trovik-dialog", "Trovik-dialog"', properties)
        self.assertIn(f'_NET_WM_NAME(UTF8_STRING) = "{TITLE}"', properties)
        self.assertIn("_NET_WM_WINDOW_TYPE_DIALOG", properties)
        self.assertIn("_NET_WM_STATE_MODAL", properties)
        self.assertIn("_NET_WM_STATE_ABOVE", properties)
        self.assertRegex(icon, r"^_NET_WM_ICON = \s*Icon \(\d+ x \d+\)")  # the question icon
        # Centred on the screen (800x600), there being no manager to place it.
        place = {key: int(value) for key, value in re.findall(
            r"^\s+(Absolute upper-left X|Absolute upper-left Y|Width|Height):\s+(-?\d+)$",
            geometry, re.M)}
        self.assertLessEqual(abs(place["Absolute upper-left X"] + place["Width"] / 2 - 400), 1)
        self.assertLessEqual(abs(place["Absolute upper-left Y"] + place["Height"] / 2 - 300), 1)
        # GDK_GL=disable: the GL stack, a dialog's slowest part to load, is not.
        self.assertFalse([name for name in libraries if re.match(r"lib(GL|GLX|EGL)[._]", name)])

    def test_held_while_obscured(self):
        # Covered by another window (no manager keeps it above here), the
        # dialog holds its answers: a key typed into it then is no answer,
        # neither consent nor refusal. Uncovered, it takes them again after a
        # quiet moment, the focus where the person left it.
        cases = [([], ["Return"], "Escape", REFUSED), ([], ["Escape"], "Return", CONSENTED),
                 (["Left"], [], "space", REFUSED)]
        for before, typed, then, outcome in cases:
            with self.subTest(before + typed), self.shown_dialog() as (host, window):
                program = window_program(self.xvfb, window)
                since = time.monotonic()
                self.xvfb.run("xdotool", "windowfocus", "--sync", window)
                taken = next_report(host, program, "R", since)
                if before:
                    self.xvfb.run("xdotool", "key", *before)
                with OtherWindow(self.xvfb.display):
                    self.assertIsNotNone(next_report(host, program, "H", taken), "not held")
                    if typed:
                        self.xvfb.run("xdotool", "key", *typed)
                    uncovered = time.monotonic()
                when_taken(self.xvfb, window, host, [then], uncovered)
                self.assert_host_ended_with(host, outcome)

    def test_any_locale(self):
        # GTK draws UTF-8 whatever the locale: one without UTF-8, or one that
        # is not installed, still gets the dialog.
        for locale in ("C", "ru_RU.UTF-8-not-installed"):
            with self.subTest(locale):
                self.assert_answered(press("Return"), CONSENTED, LC_ALL=locale)

    def test_question_that_looks_like_options(self):
        # The caption and the text are never taken for GTK's options: one
        # that names a dead display still has the dialog shown on ours.
        caption = "--display=" + self.enter(DeadX11Display()).name
        with DialogProgram(path_from_env("TROVIK_INSTALLED_DIALOG"), self.environment(),
                           (caption.encode(), TEXT)) as program:
            list(program.reports(b"S"))
            self.assertEqual(len(self.xvfb.viewable_windows_named(caption)), 1,
                             "the dialog titled with the caption is not on the test's display")

    def test_program_refuses_what_the_library_never_passes(self):
        # Not exactly a caption and a text, both UTF-8: the program ends at
        # once, without a report, rather than show something else.
        cases = [
            ("a surplus argument", (CAPTION, TEXT, b"more")),
            ("the caption only", (CAPTION,)),
            ("a caption that is not UTF-8", (b"\xff" + CAPTION, TEXT)),
            ("a text that is not UTF-8", (CAPTION, b"\xc0\x80" + TEXT)),
        ]
        for name, question in cases:
            with self.subTest(name), DialogProgram(path_from_env("TROVIK_INSTALLED_DIALOG"),
                                                   self.environment(), question) as program:
                self.assertEqual(program.reports_to_end(), b"")
                self.assertNotEqual(program.process.wait(timeout=WAIT), 0)

    def test_destroyed_window_hands_over_to_terminal(self):
        # xdotool's windowclose destroys the window rather than asking it to
        # close: the dialog ends unanswered, so the terminal asks instead.
        self.assert_unanswered_goes_to_terminal(
            lambda window: self.xvfb.run("xdotool", "windowclose", window), b"\n", CONSENTED)

    def test_terminal_when_no_dialog_can_be_shown(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        broken_gtk = os.path.join(scratch.name, "broken-gtk")
        os.mkdir(broken_gtk)
        with open(os.path.join(broken_gtk, "libgtk-3.so.0"), "w") as library:
            library.write("not a shared library\n")
        lone_library = os.path.join(scratch.name, "lone")
        os.mkdir(lone_library)
        shutil.copy(path_from_env("TROVIK_LIBRARY"), os.path.join(lone_library, "libtrovik.so.1"))
        installed = path_from_env("TROVIK_INSTALLED_LIBDIR")
        refusing = self.enter(XvfbWithCookie())
        cases = [
            ("DISPLAY pointing at nothing", {"DISPLAY": self.enter(DeadX11Display()).name}),
            ("an X server that refuses us: no cookie", {"DISPLAY": refusing.display}),
            ("an X server that refuses us: a wrong cookie",
             {"DISPLAY": refusing.display, "XAUTHORITY": self.enter(XvfbWithCookie()).authority}),
            ("a dead Wayland socket alone",
             {"DISPLAY": None, "WAYLAND_DISPLAY": stale_socket(scratch.name)}),
            ("GTK not loadable",
             {"LD_LIBRARY_PATH": broken_gtk + ":" + installed}),
            ("GTK told to use a backend it cannot reach",
             {"WAYLAND_DISPLAY": stale_socket(self.runtime), "GDK_BACKEND": "broadway"}),
            ("the library without trovik-dialog beside it", {"LD_LIBRARY_PATH": lone_library}),
        ]
        for name, changes in cases:
            with self.subTest(name):
                self.assert_terminal_asks(self.environment(**changes))

    def test_x11_chosen_where_wayland_cannot_be_used(self):
        # A Wayland socket that is dead with a working DISPLAY; only DISPLAY
        # given while a compositor listens at the default Wayland socket,
        # which the host was not given.
        self.enter(Weston(self.runtime, "wayland-0"))
        cases = [
            ("a dead Wayland socket", {"WAYLAND_DISPLAY": stale_socket(self.runtime)}),
            ("only DISPLAY given", {}),
        ]
        for name, changes in cases:
            with self.subTest(name):
                self.assert_answered(press("Return"), CONSENTED, **changes)


class UnderAWindowManager(DialogTest):
    """With a window manager in charge of mapping windows, the window is on
    the screen only once the manager has mapped it: mapped late, it is
    still answered; never mapped, there is nothing to answer, and the
    terminal asks."""

    def start_manager(self, how):
        manager = subprocess.Popen([path_from_env("TROVIK_WINDOW_MANAGER"), how],
                                   env=dict(os.environ, DISPLAY=self.xvfb.display),
                                   stdout=subprocess.PIPE)
        self.addCleanup(manager.wait)
        self.addCleanup(manager.kill)
        self.assertEqual(manager.stdout.readline(), b"ready\n")
        manager.stdout.close()

    def test_mapped_late(self):
        self.start_manager("500")
        self.assert_answered(press("Return"), CONSENTED)

    def test_never_mapped(self):
        self.start_manager("--never")
        started = time.monotonic()
        self.assert_terminal_asks(self.environment())
        print(f"\n  a manager that never maps the window: the terminal asked after "
              f"{time.monotonic() - started:.1f} s")


class Openbox:
    """openbox managing the display, as window managers do: each new window
    focused, windows always on top kept above the others."""

    def __init__(self, display):
        self.display = display

    def __enter__(self):
        # In charge once it runs its start-up command, which it does only
        # when it has taken every window there is: a window mapped before
        # may go unmanaged (its naming of a check window on the root comes
        # earlier).
        self._scratch = tempfile.TemporaryDirectory()
        started = os.path.join(self._scratch.name, "started")
        self.process = subprocess.Popen(
            ["openbox", "--sm-disable", "--startup", "touch " + started],
            env=dict(os.environ, DISPLAY=self.display), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + WAIT
        while not os.path.exists(started):
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.__exit__()
                raise RuntimeError("openbox did not start")
            time.sleep(0.02)
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait()
        self._scratch.cleanup()


class UnderAFocusingWindowManager(DialogTest):
    """Under openbox, which focuses the dialog as it appears: keys typed into
    another window as the dialog appears, or as it regains the focus, never
    answer it; a window that is always on top does not hide it."""

    def setUp(self):
        super().setUp()
        self.enter(Openbox(self.xvfb.display))

    def active(self):
        return int(self.xvfb.run("xdotool", "getactivewindow"))

    def test_keys_typed_elsewhere_as_the_dialog_appears(self):
        editor = self.enter(OtherWindow(self.xvfb.display))
        self.xvfb.run("xdotool", "windowactivate", "--sync", editor.window)
        with Host(self.environment(), command=wrapped("TROVIK_HOST")) as host:
            # Return after Return, as a person typing lines into the editor,
            # until the manager has given the dialog the focus, and on into
            # the dialog for twice its quiet moment: each key starts the
            # moment again.
            window = None
            focused = None
            reached_dialog = 0
            deadline = time.monotonic() + WAIT
            while focused is None or time.monotonic() - focused < 1.4:
                self.assertLess(time.monotonic(), deadline, "the dialog never had the focus")
                self.xvfb.run("xdotool", "key", "Return")
                if window is None and TITLE in self.xvfb.run("xwininfo", "-root", "-tree"):
                    window = self.xvfb.viewable_window(TITLE, host)
                if window is not None and self.active() == int(window, 16):
                    focused = focused or time.monotonic()
                    reached_dialog += 1
                self.assertIsNone(host.process.poll(), "a key meant elsewhere answered")
            last_key = time.monotonic()
            self.assertGreater(editor.keys(), 0, "no key reached the editor")
            program = window_program(self.xvfb, window)
            answered = when_taken(self.xvfb, window, host, ["Escape"], last_key)
            self.assert_host_ended_with(host, REFUSED)
            reports = dict(reversed(dialog_reports(host, program)))
        print(f"\n  {editor.keys()} keys reached the editor, {reached_dialog} the dialog over "
              f"{(last_key - focused) * 1000:.0f} ms; answers taken "
              f"{(reports['R'] - last_key) * 1000:.0f} ms after the last key, the answer "
              f"{(answered - reports['S']) * 1000:.0f} ms after the dialog was shown")

    def test_keys_as_the_dialog_regains_the_focus(self):
        editor = self.enter(OtherWindow(self.xvfb.display))
        with self.shown_dialog() as (host, window):
            program = window_program(self.xvfb, window)
            shown = next_report(host, program, "S", 0)
            taken = next_report(host, program, "R", shown)
            print(f"\n  the first key that answers can come {(taken - shown) * 1000:.0f} ms "
                  "after the dialog was shown")
            self.xvfb.run("xdotool", "windowactivate", "--sync", editor.window)
            self.xvfb.run("xdotool", "windowactivate", "--sync", window, "key", "Return")
            self.assertIsNotNone(next_report(host, program, "H", taken), "not held on focus")
            when_taken(self.xvfb, window, host, ["Escape"], taken)
            self.assert_host_ended_with(host, REFUSED)

    def test_above_a_window_that_is_always_on_top(self):
        above = self.enter(OtherWindow(self.xvfb.display, above=True))
        with self.shown_dialog() as (host, window):
            stacking = self.xvfb.run("xprop", "-root", "_NET_CLIENT_LIST_STACKING")
            ids = [int(word.rstrip(","), 16) for word in stacking.split("#")[1].split()]
            self.assertIn("_NET_WM_STATE_ABOVE",
                          self.xvfb.run("xprop", "-id", window, "_NET_WM_STATE"))
            self.assertGreater(ids.index(int(window, 16)), ids.index(int(above.window, 16)),
                               "the dialog is under the window that is always on top")
            # Not obscured, its answers are taken.
            program = window_program(self.xvfb, window)
            typed = press("Return")(self.xvfb, window, host)
            self.assert_host_ended_with(host, CONSENTED)
            shown = next_report(host, program, "S", 0)
        print(f"\n  focused by the manager, the dialog answered by the first key typed once "
              f"its answers were taken, {(typed - shown) * 1000:.0f} ms after it was shown")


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
        # goes on, and the answer is still the dialog's. Each is sent once
        # the one before has been taken, so that none merges with another.
        with self.shown_dialog(["--catch-sigusr1"]) as (host, window):
            for _ in range(5):
                host.process.send_signal(signal.SIGUSR1)
                self.assertTrue(processes.signal_taken(host.process.pid, signal.SIGUSR1, WAIT),
                                "the host never took SIGUSR1")
            press("Return")(self.xvfb, window, host)
            self.assert_host_ended_with(host, CONSENTED)
            self.assertNotIn(CAPTION, host.screen, "the terminal was asked as well")

    def test_handler_leaving_by_siglongjmp_leaves_nothing_behind(self):
        # Ctrl-C's signal, with a handler that leaves by siglongjmp as REPLs
        # do: the dialog goes, its program ended and reaped, before the
        # handler runs; the thread can be cancelled again, no descriptor is
        # left, and the next question has one dialog on the screen.
        # The second window may take the first one's id, as the X server
        # hands a gone client's ids to the next: they differ by program.
        def program_of(window):
            try:
                return self.xvfb.run("xprop", "-id", window, "_NET_WM_PID").split()[-1]
            except subprocess.CalledProcessError:  # gone meanwhile
                return None

        with self.shown_dialog(["--jump-on-sigint"]) as (host, first):
            first_program = program_of(first)
            host.process.send_signal(signal.SIGINT)
            deadline = time.monotonic() + WAIT
            second = self.xvfb.viewable_window(TITLE, host)
            while program_of(second) in (first_program, None):
                self.assertLess(time.monotonic(), deadline, "the first dialog is still there")
                host.read_screen(0.05)
                second = self.xvfb.viewable_window(TITLE, host)
            tree = self.xvfb.tree()
            self.assertEqual(tree.count(f'"{TITLE}"'), 1, tree)
            press("Return")(self.xvfb, second, host)
            self.assert_host_ended_with(host, "value 3")  # the second question's consent
            for line in ("jumped", "cancellable", "descriptors as before"):
                self.assertRegex(host.stderr(), f"(?m)^{line}$")
            self.assertNotIn(CAPTION, host.screen, "the terminal was asked as well")

    def test_two_threads_asking_at_once(self):
        # Each question has a dialog of its own, and each answer reaches the
        # thread that asked: one consents, the other refuses.
        with self.shown_dialog(["--ask-on-a-thread"]) as (host, first):
            second = self.xvfb.viewable_window(TITLE, host, besides=[first])
            for window, key in ((first, "Return"), (second, "Escape")):
                # The two lie one over the other, and the one below holds its
                # answers while covered: each is brought up first, as a
                # person would.
                self.xvfb.run("xdotool", "windowraise", window)
                press(key)(self.xvfb, window, host)
            output = host.finish()
            own = CONSENTED if CONSENTED in output else REFUSED
            self.assert_host_ended_with(host, own)
            other = re.findall(r"^thread (value \d+)$", host.stderr(), re.M)
            self.assertEqual(sorted([own] + other), sorted([CONSENTED, REFUSED]))

    def test_connection_killed_hands_over_to_terminal(self):
        # The X server drops the dialog's connection (xdotool windowkill is
        # XKillClient); GDK then ends that process, which must not be a copy
        # of the host: its handlers run once, in the host itself.
        self.assert_unanswered_goes_to_terminal(
            lambda window: self.xvfb.run("xdotool", "windowkill", window), b"n\n", REFUSED)

    def test_dialog_ends_with_its_host(self):
        # With the helper it started (a GTK module forks it); also when the
        # host blocks SIGTERM, the signal the kernel sends the program at its
        # host's death.
        helper = dict(GTK_MODULES=path_from_env("TROVIK_TEST_MODULE"), TROVIK_MODULE_FORKS="1")
        for name, args in (("a plain host", []),
                           ("a host that blocks SIGTERM", ["--block-and-ignore-signals"])):
            with self.subTest(name), self.shown_dialog(args, **helper) as (host, _):
                _, group = processes.dialog_group(host.process.pid, WAIT)
                self.addCleanup(processes.end, group)
                self.assertEqual(len(group), 2, "the program started no helper")
                host.process.kill()
                killed = time.monotonic()
                host.process.wait()
                self.assertTrue(processes.ended(group, WAIT), "the dialog outlived its host")
                gone_after = time.monotonic() - killed
                processes.reap(group)
                self.assertNotIn(TITLE, self.xvfb.run("xwininfo", "-root", "-tree"))
                print(f"\n  {name}: {len(group)} dialog processes gone {gone_after:.2f} s after it")

    def test_program_ends_when_its_host_died_as_it_started(self):
        # The host died before the program could ask the kernel to end it
        # with its host; a display that never answers would keep it for ever.
        command = wrapped("TROVIK_HOST") + ["--die-as-the-dialog-starts"]
        with self.frozen_display() as frozen:
            host = subprocess.run(command, env=self.environment(DISPLAY=frozen.name),
                                  stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                  timeout=WAIT)
            started = re.findall(r"^started (\d+)$", host.stderr, re.M)
            self.assertEqual(len(started), 1, host.stderr)
            program = int(started[0])
            self.addCleanup(processes.end, [program])
            self.assertTrue(processes.ended([program], WAIT), "the program outlived its host")

    def test_frozen_display_hands_over_to_terminal(self):
        # The program, stuck connecting, has started a helper of its own (a
        # GTK module forks it): the library ends them both.
        env = self.environment(GTK_MODULES=path_from_env("TROVIK_TEST_MODULE"),
                               TROVIK_MODULE_FORKS="1")
        with self.frozen_display() as frozen, Host(dict(env, DISPLAY=frozen.name)) as host:
            started = time.monotonic()
            group = []
            while len(group) < 2 and time.monotonic() - started < WAIT:
                _, group = processes.dialog_group(host.process.pid, WAIT)
            self.addCleanup(processes.end, group)
            host.wait_for_screen(PROMPT)
            waited = time.monotonic() - started
            self.assertTrue(frozen.connections, "the dialog never reached the frozen display")
            self.assertEqual(len(group), 2, "the program started no helper")
            # Ended by the library before it asked, and perhaps still dying.
            self.assertTrue(processes.ended(group, WAIT),
                            "a process of the dialog's group outlived the timeout")
            host.type(b"\n")
            self.assert_host_ended_with(host, CONSENTED)
            print(f"\n  the terminal asked {waited:.1f} s after the host started")

    def test_what_the_program_inherits(self):
        # The program holds /dev/null as its standard streams and the answer
        # pipe as descriptor 3; no process of the dialog holds anything else
        # of the host's, though the host left descriptors 4 and 20
        # inheritable. It starts with no signal blocked or ignored, though
        # the host blocks and ignores some.
        with self.shown_dialog(["--block-and-ignore-signals"]) as (host, window):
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
            with open(f"/proc/{program_pid}/status") as status:
                masks = dict(re.findall(r"^(SigBlk|SigIgn):\s+(\S+)$", status.read(), re.M))
            self.assertEqual(int(masks["SigBlk"], 16), 0, "signals blocked")
            # GTK ignores SIGPIPE itself; SIGHUP it leaves alone.
            self.assertEqual(int(masks["SigIgn"], 16) & 1 << signal.SIGHUP - 1, 0, "SIGHUP ignored")
            press("Escape")(self.xvfb, window, host)
            self.assert_host_ended_with(host, REFUSED)


class TheWait(DialogTest):
    """How the library waits on the program: its end seen whoever else holds
    the answer pipe, with or without a pidfd, and a cancelled asking thread."""

    def test_program_end_seen_while_a_child_of_the_host_holds_the_pipe(self):
        # A child forked by another thread as the program started holds the
        # pipe's write end, and sleeps until the host ends: the program's end
        # is still seen at once, by its pidfd, or by waitid where the kernel
        # gives no pidfd; also where the host ignores SIGCHLD, so that the
        # kernel reaps the program and waitid finds no child.
        for name, args in (("with a pidfd", ["--fork-while-starting"]),
                           ("without a pidfd", ["--fork-while-starting", "--without-pidfd"]),
                           ("without a pidfd, SIGCHLD ignored",
                            ["--fork-while-starting", "--without-pidfd", "--ignore-sigchld"])):
            with self.subTest(name):
                self.assert_unanswered_goes_to_terminal(
                    lambda window: self.xvfb.run("xdotool", "windowclose", window), b"n\n",
                    REFUSED, args)
                self.assert_answered(press("Return"), CONSENTED, args)

    def test_without_a_pidfd_the_end_is_looked_for_every_100_ms(self):
        # Whatever the wait is for (a step, the person, the grace after the
        # answer), it looks for the program's end at least every 100 ms.
        for name, end in (("answered", press("Return")), ("closed", close)):
            with self.subTest(name), self.shown_dialog(["--without-pidfd"]) as (host, window):
                end(self.xvfb, window, host)
                host.finish()
                longest = re.search(r"^longest blind wait (\d+) ms$", host.stderr(), re.M)
                self.assertTrue(0 < int(longest[1]) <= 100, host.stderr())

    def test_child_forked_and_run_as_the_program_starts(self):
        # A program another thread of the host starts as the question starts
        # holds neither end of the answer pipe.
        with self.shown_dialog(["--fork-and-exec-while-starting"]) as (host, window):
            program, _ = processes.dialog_group(host.process.pid, WAIT)
            pipe = processes.open_files(program)[3][1]
            child = int(re.search(r"^forked (\d+)$", host.stderr(), re.M).group(1))
            self.addCleanup(processes.end, [child])
            deadline = time.monotonic() + WAIT
            while os.path.basename(os.readlink(f"/proc/{child}/exe")) != "cat":
                self.assertLess(time.monotonic(), deadline, "the child never ran cat")
                time.sleep(0.02)
            held = {identity for _, identity in processes.open_files(child).values()}
            self.assertNotIn(pipe, held)
            press("Return")(self.xvfb, window, host)
            self.assert_host_ended_with(host, CONSENTED)

    def test_answer_written_as_the_program_ends(self):
        # The program writes its answer and ends between the wait's look at
        # the pipe and its look at the program: the answer is still taken.
        for name, args in (("with a pidfd", ["--answer-as-the-program-ends"]),
                           ("without a pidfd", ["--answer-as-the-program-ends", "--without-pidfd"])):
            with self.subTest(name), self.shown_dialog(args) as (host, window):
                press("Return")(self.xvfb, window, host)
                self.assert_host_ended_with(host, CONSENTED)
                self.assertNotIn(CAPTION, host.screen, "the terminal was asked as well")
                self.assertIn("answer seen after the program's end: yes\n", host.stderr())

    def test_interrupted_reap(self):
        # A signal interrupts the wait that reaps the answered program: the
        # wait goes on, and no child is left unreaped.
        self.assert_answered(press("Return"), CONSENTED, ["--reap-interrupted"])

    def test_cancelled_asking_thread(self):
        # The cancellation waits for the answer; then the thread ends, with
        # every descriptor of the question closed and its program reaped.
        # The answer is typed once the library has read the dialog's answers
        # taken after the cancellation was requested: a read, a cancellation
        # point, that a cancellation which did not wait would have ended.
        with self.shown_dialog(["--cancel-asking-thread"]) as (host, window):
            host.process.send_signal(signal.SIGUSR2)
            host_says(host, "cancel requested")
            press("Return")(self.xvfb, window, host)
            self.assert_host_ended_with(host, CONSENTED)
            self.assertIn("asking thread cancelled\n", host.stderr())
            self.assertIn("descriptors as before\n", host.stderr())


def in_session(test, env, *command, session=("dbus-run-session", "--")):
    """The report of in_session.py COMMAND run in `env`, in a session bus of
    its own unless `session` is empty."""
    with tempfile.NamedTemporaryFile(mode="r") as report:
        result = subprocess.run(
            [*session, "/usr/bin/python3", "-B", "in_session.py", report.name, *command],
            env=env, capture_output=True, text=True, timeout=WAIT)
        test.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        return json.load(report)


def read_and_press(test, env, button, **options):
    """What a screen reader finds in the dialog of a host run in `env`, and
    the host's end once `button` was pressed by its action."""
    return in_session(test, env, "read-and-press", button, **options)


def assert_all_ended(test, servers):
    """Every process below the test but the display `servers` ends."""
    deadline = time.monotonic() + WAIT
    while True:
        left = [pid for pid in processes.descendants(os.getpid())
                if pid not in servers and processes.alive(pid)]
        if not left:
            return
        if time.monotonic() > deadline:
            test.fail(f"processes left behind: {[processes.status(pid) for pid in left]}")
        processes.reap(processes.descendants(os.getpid()))
        time.sleep(0.05)


class Accessibility(DialogTest):
    """The dialog as a screen reader finds it, in a session bus of the
    test's own, on X11 and on Wayland alone: its name, its text, its two
    buttons, Да the default; each button pressed by its action."""

    def assert_reads_and_answers(self, env, display):
        for button, outcome in ((YES, CONSENTED), (NO, REFUSED)):
            with self.subTest(button):
                report = read_and_press(self, env, button)
                self.assertEqual((report["role"], report["name"]), ("alert", TITLE))
                self.assertIn("modal", report["states"])
                self.assertEqual(len(report["icons"]), 1, "the question icon")
                self.assertIn(TEXT.decode(), report["texts"])
                buttons = {b["name"]: b for b in report["buttons"]}
                self.assertEqual(sorted(buttons), sorted([YES, NO]))
                self.assertIn("click", buttons[YES]["actions"])
                self.assertIn("is default", buttons[YES]["states"])
                self.assertNotIn("is default", buttons[NO]["states"])
                if display == "X11":  # a headless compositor has no keyboard to focus
                    self.assertIn("focused", buttons[YES]["states"])
                    # Held, covered by another window: neither button is
                    # sensitive, and the click of each (Да first) does
                    # nothing: the answer is that of the press after.
                    for name, held in report["held"].items():
                        self.assertNotIn("sensitive", held["states"], name)
                    # Nothing focused while held: the default is the dialog's.
                    self.assertIn("is default", report["held"][YES]["states"])
                    self.assertNotIn("is default", report["held"][NO]["states"])
                self.assertIn(outcome + "\n", report["output"])
                self.assertFalse(report["terminal"], "the terminal was asked as well")
                print(f"\n  {display}: held {report['held']}; found in AT-SPI after "
                      f"{report['found_after']:.2f} s: "
                      f"{report['role']} {report['name']!r}, states {report['states']}, icons "
                      f"{report['icons']}, texts "
                      f"{report['texts']}, buttons "
                      + ", ".join(f"{b['name']} {b['states']} {b['actions']}"
                                  for b in report["buttons"]))

    def test_x11(self):
        self.assert_reads_and_answers(self.environment(), "X11")

    def test_x11_on_the_users_bus(self):
        # The session bus at its standard place, $XDG_RUNTIME_DIR/bus, and
        # named by no variable, as a systemd user session may leave it.
        env = self.environment()
        bus = os.path.join(self.runtime, "bus")
        # It prints its address once it listens there.
        daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address",
                                   "--address=unix:path=" + bus],
                                  env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.addCleanup(daemon.stdout.close)
        listening = select.select([daemon.stdout], [], [], WAIT)[0]
        self.assertTrue(listening and daemon.stdout.readline(), "dbus-daemon did not start")
        try:
            report = read_and_press(self, env, YES, session=())
        finally:
            daemon.terminate()
            daemon.wait()
        self.assertEqual((report["role"], report["name"]), ("alert", TITLE))
        self.assertIn(CONSENTED + "\n", report["output"])
        assert_all_ended(self, {self.xvfb.process.pid})

    def test_wayland_alone(self):
        weston = self.enter(Weston(self.runtime, "wayland-test"))
        self.assert_reads_and_answers(
            self.environment(DISPLAY=None, WAYLAND_DISPLAY=weston.name), "Wayland")


class SessionBus(DialogTest):
    """No process started for a question outlives it: without a session bus
    (where dbus-launch would start one for anything that asks), and with
    one, where the dialog joins the session's accessibility bus."""

    QUESTIONS = 3

    def assert_nothing_left(self, when, servers):
        """No process below the test but the display `servers` and theirs."""
        theirs = set(servers)
        for server in servers:
            theirs.update(processes.descendants(server))
        ours = [pid for pid in processes.descendants(os.getpid()) if pid not in theirs]
        left = [info[0] for pid in processes.outliving(ours, WAIT)
                if (info := processes.status(pid))]
        self.assertEqual(left, [], when)

    def test_without_a_session_bus(self):
        self.assertTrue(shutil.which("dbus-launch"), "dbus-x11 is not installed")
        servers = {self.xvfb.process.pid}
        for number in range(1, self.QUESTIONS + 1):
            self.assert_answered(press("Return"), CONSENTED)
            self.assert_nothing_left(f"after question {number} on X11", servers)
        # Something at the user's bus's place that is no socket is no bus.
        os.mkdir(os.path.join(self.runtime, "bus"))
        self.assert_answered(press("Return"), CONSENTED)
        self.assert_nothing_left("with a directory at the bus's place", servers)
        os.rmdir(os.path.join(self.runtime, "bus"))
        # With DISPLAY named too, GTK picks Wayland, whose backend asks the
        # session bus for the settings portal: the program, run by itself to
        # the window on the screen, there being no keyboard to answer with.
        weston = self.enter(Weston(self.runtime, "wayland-test"))
        servers.add(weston.process.pid)
        env = self.environment(WAYLAND_DISPLAY=weston.name)
        for number in range(1, self.QUESTIONS + 1):
            with DialogProgram(path_from_env("TROVIK_INSTALLED_DIALOG"), env) as program:
                list(program.reports(b"S"))
            self.assert_nothing_left(f"after dialog {number} on Wayland", servers)
        print(f"\n  without a session bus: no process left after each of {self.QUESTIONS} "
              "questions on X11 and dialogs on Wayland")

    def test_no_accessibility_bus_named_by_the_display(self):
        # An accessibility bus named on the root window, as a session's bus
        # launcher names it on X11: without a session bus the program joins
        # none, not even that one.
        path = os.path.join(self.runtime, "accessibility-bus")
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.addCleanup(listener.close)
        listener.bind(path)
        listener.listen(8)
        self.xvfb.run("xprop", "-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS",
                      "unix:path=" + path)
        self.assert_answered(press("Return"), CONSENTED)
        # The bridge would have connected as GTK started, before the window.
        self.assertEqual(select.select([listener], [], [], 0)[0], [],
                         "the program connected to the accessibility bus")

    def test_with_a_session_bus(self):
        report = in_session(self, self.environment(), "questions", str(self.QUESTIONS))
        for number, question in enumerate(report, 1):
            self.assertIn(CONSENTED + "\n", question["output"])
            self.assertEqual(question["left"], [], f"after question {number}")
            # The session's own: its bus, and the accessibility bus it started
            # for the first question, there for any program of the session.
            self.assertEqual(question["session"], report[0]["session"])
        self.assertNotIn("trovik-dialog", report[0]["session"])
        assert_all_ended(self, {self.xvfb.process.pid})
        print(f"\n  with a session bus: the session's processes after each of {self.QUESTIONS} "
              f"questions {report[0]['session']}; none of the questions'; none left once the "
              "session ended")


class SlowAndStalledDisplays(DialogTest):
    """A display that stops answering at any step before the window is on
    the screen hands the question to the terminal; a slow one still shows
    the dialog."""

    def calibrate(self, proxy, env):
        """From a run of the installed program itself through `proxy`: the
        client's bytes at its reports of the connection and of the window on
        the screen, where its last write before the latter began (the round
        trip's request), and where it first sent descriptors after it had
        connected and before the latter (on Wayland, the memory of its first
        frame)."""
        with DialogProgram(path_from_env("TROVIK_INSTALLED_DIALOG"), env) as program:
            marks = {report: proxy.forwarded for report, _ in program.reports(b"S")}
        # The window is reported on the screen once its first frame has
        # reached the display: nothing after the report is needed.
        last_write = max(start for start in proxy.writes if start < marks[b"S"])
        frame = min((start for start in proxy.descriptors if marks[b"C"] <= start < marks[b"S"]),
                    default=None)
        return marks[b"C"], marks[b"S"], last_write, frame

    def assert_stalls_go_to_terminal(self, display, proxy, env_for, frames_by_descriptor=False):
        """Through proxies made by `proxy(**options)`, each stalling at one
        step: the terminal asks. Where frames go by descriptor (Wayland's
        shared memory), also a display that takes the first frame and
        answers nothing after."""
        with proxy() as calibration:
            connected, shown, last_write, frame = self.calibrate(calibration,
                                                                 env_for(calibration))
        stalls = [("while connecting", {"stall_after": connected // 2}),
                  ("between the connection and the window",
                   {"stall_after": (connected + shown) // 2}),
                  ("with the window drawn, its last write held back", {"stall_after": last_write})]
        if frames_by_descriptor:
            self.assertIsNotNone(frame, "no frame sent by descriptor")
            stalls.append(("unanswered once the first frame's memory was sent",
                           {"replies_until": frame}))
        for name, options in stalls:
            with self.subTest(name), proxy(**options) as stalling:
                started = time.monotonic()
                self.assert_terminal_asks(env_for(stalling))
                print(f"\n  {display}, stalled {name} (after {list(options.values())[0]} of "
                      f"{shown} bytes): the terminal asked after "
                      f"{time.monotonic() - started:.1f} s")

    def test_x11(self):
        def proxy(**options):
            return X11Proxy(self.xvfb.display, **options)

        def env_for(through):
            return self.environment(DISPLAY=through.name)

        self.assert_stalls_go_to_terminal("X11", proxy, env_for)
        with proxy(delay=0.025) as slow:
            started = time.monotonic()
            with self.shown_dialog(DISPLAY=slow.name) as (host, window):
                shown_after = time.monotonic() - started
                press("Return")(self.xvfb, window, host)
                self.assert_host_ended_with(host, CONSENTED)
        print(f"\n  X11 at a 50 ms round trip: the dialog shown {shown_after:.1f} s after the "
              "host started")

    def test_wayland(self):
        weston = self.enter(Weston(self.runtime, "wayland-test"))

        def proxy(**options):
            return Proxy(weston.socket, os.path.join(self.runtime, "proxy"), **options)

        def env_for(through):
            return self.environment(DISPLAY=None, WAYLAND_DISPLAY=through.path)

        self.assert_stalls_go_to_terminal("Wayland", proxy, env_for, frames_by_descriptor=True)
        with proxy(delay=0.025) as slow:
            report = read_and_press(self, env_for(slow), YES)
        self.assertIn(CONSENTED + "\n", report["output"])
        self.assertFalse(report["terminal"], "the terminal was asked")
        print(f"\n  Wayland at a 50 ms round trip: the dialog found in AT-SPI "
              f"{report['found_after']:.1f} s after the host started")


class RecordingCopy:
    """A copy of the installed library in a scratch directory open to every
    user, whose trovik-dialog records each start in `marks` and then runs
    the real program; and a question host built against that copy, with a
    run path to it, which even a setuid program follows."""

    def __enter__(self):
        self._directory = tempfile.TemporaryDirectory()
        root = self.root = self._directory.name
        os.chmod(root, 0o755)
        libdir = path_from_env("TROVIK_INSTALLED_LIBDIR")
        dialog = path_from_env("TROVIK_INSTALLED_DIALOG")
        lib = os.path.join(root, "lib")
        program = os.path.normpath(os.path.join(lib, os.path.relpath(dialog, libdir)))
        self.marks = os.path.join(root, "marks")
        for directory in (lib, os.path.dirname(program), os.path.join(root, "bin")):
            os.makedirs(directory)
        os.mkdir(self.marks)
        os.chmod(self.marks, 0o777)
        shutil.copy(os.path.join(libdir, "libtrovik.so.1"), lib)
        self.write_script(program, f'echo "$0" >"{self.marks}/program"\nexec "{dialog}" "$@"')
        # Programs a dialog, or a fallback of one, could look for on PATH.
        self.path = os.path.join(root, "path")
        os.mkdir(self.path)
        for name in ("trovik-dialog", "zenity", "dbus-launch"):
            self.write_script(os.path.join(self.path, name),
                              f'echo "$0" >"{self.marks}/path-{name}"\nexit 1')
        source = path_from_env("TROVIK_SOURCE_DIR")
        self.host = os.path.join(root, "bin", "host")
        subprocess.run(
            [path_from_env("TROVIK_CXX"), "-std=c++17", "-pthread", "-rdynamic",
             "-I", os.path.join(source, "include"), "-I", source,
             os.path.join(source, "test/question/shipped/host.cpp"),
             os.path.join(source, "test/question/shipped/dialog_reports.cpp"),
             os.path.join(lib, "libtrovik.so.1"), "-Wl,-rpath," + lib, "-o", self.host],
            check=True, capture_output=True, timeout=WAIT)
        return self

    @staticmethod
    def write_script(path, body):
        with open(path, "w") as script:
            script.write("#!/bin/sh\n" + body + "\n")
        os.chmod(path, 0o755)

    def host_copy(self, name):
        """A copy of the host, to be given privileges of its own."""
        copy = os.path.join(os.path.dirname(self.host), name)
        shutil.copy(self.host, copy)
        return copy

    def recorded(self):
        """What was recorded: the program's start ("program"), a program on
        PATH ("path-NAME"), the test module loaded (a pid), each with the
        program that left it."""
        marks = {}
        for mark in os.listdir(self.marks):
            with open(os.path.join(self.marks, mark)) as contents:
                marks[mark] = contents.read().strip()
        return marks

    def clear(self):
        for mark in os.listdir(self.marks):
            os.unlink(os.path.join(self.marks, mark))

    def __exit__(self, *exc):
        self._directory.cleanup()


class FakeProgramCopy:
    """A copy of the installed library in a scratch directory, with a shell
    script `body` where it finds its program: a dialog program that does not
    follow the protocol (descriptor 3 is its end of the answer pipe). Its pid
    is `program()` once it has started."""

    def __init__(self, body):
        self.body = body

    def __enter__(self):
        self._directory = tempfile.TemporaryDirectory()
        libdir = path_from_env("TROVIK_INSTALLED_LIBDIR")
        self.libdir = os.path.join(self._directory.name, "lib")
        program = os.path.normpath(os.path.join(
            self.libdir, os.path.relpath(path_from_env("TROVIK_INSTALLED_DIALOG"), libdir)))
        os.makedirs(self.libdir)
        os.makedirs(os.path.dirname(program))
        shutil.copy(os.path.join(libdir, "libtrovik.so.1"), self.libdir)
        self._pid = os.path.join(self._directory.name, "pid")
        RecordingCopy.write_script(program, f'echo $$ >"{self._pid}"\n' + self.body)
        return self

    def program(self):
        with open(self._pid) as pid:
            return int(pid.read())

    def __exit__(self, *exc):
        self._directory.cleanup()


class MisbehavingPrograms(DialogTest):
    """Whatever the program does, SetValue returns: a report out of order or
    unknown, more bytes than the protocol has, or an end of input before the
    answer ends the program's whole group at once and the terminal asks; an
    answer is taken, and a program that lingers after it is ended after a
    grace of a second."""

    # A child of the script stands for whatever a program leaves running:
    # it must end with the program's group.
    CASES = [
        ("floods the pipe with bytes it has no report for",
         "printf CS >&3; cat /dev/zero >&3; sleep 1000", "terminal"),
        ("answers and goes on writing", "printf CSRYY >&3; yes Y >&3; sleep 1000", "terminal"),
        ("writes garbage", "printf CS? >&3; sleep 1000", "terminal"),
        ("answers Y before S", "printf CY >&3; sleep 1000", "terminal"),
        ("answers Y while its answers are held", "printf CSY >&3; sleep 1000", "terminal"),
        ("answers Y once its answers are held again", "printf CSRHY >&3; sleep 1000",
         "terminal"),
        ("takes answers twice", "printf CSRR >&3; sleep 1000", "terminal"),
        ("closes its end and stays alive", "printf CS >&3; exec 3>&-; sleep 1000", "terminal"),
        ("answers, then lingers", "printf CSRY >&3; sleep 1000", CONSENTED),
        ("refuses, then lingers with its end closed",
         "printf CSN >&3; exec 3>&-; sleep 1000", REFUSED),
    ]

    def test_misbehaving_programs(self):
        for name, body, outcome in self.CASES:
            with self.subTest(name), FakeProgramCopy("exec 0<&-\n" + body) as copy:
                env = self.environment(LD_LIBRARY_PATH=copy.libdir)
                started = time.monotonic()
                with Host(env) as host:
                    if outcome == "terminal":
                        host.wait_for_screen(PROMPT)
                        held = time.monotonic() - started
                        host.type(b"n\n")
                        self.assert_host_ended_with(host, REFUSED)
                    else:
                        self.assert_host_ended_with(host, outcome)
                        held = time.monotonic() - started
                        self.assertNotIn(CAPTION, host.screen, "the terminal was asked as well")
                    program = copy.program()
                group = [pid for pid in processes.all_pids()
                         if (processes.status(pid) or (0, 0, 0, 0))[3] == program]
                self.assertEqual(processes.outliving(group, WAIT), [],
                                 "a process of the program's group was left")
                print(f"\n  a program that {name}: SetValue held {held * 1000:.0f} ms")


class Privileges(DialogTest):
    """A host with privileges its caller lacks never starts the program, and
    nothing the caller's environment names is run or loaded: the terminal
    asks."""

    def setUp(self):
        super().setUp()
        self.copy = self.enter(RecordingCopy())

    def hostile_environment(self, **changes):
        module = path_from_env("TROVIK_TEST_MODULE")
        return self.environment(
            DISPLAY=self.enter(DeadX11Display()).name, LD_LIBRARY_PATH=None, GTK_MODULES=module,
            LD_PRELOAD=module, SDL_DYNAMIC_API=module, TROVIK_MODULE_MARKS=self.copy.marks,
            PATH=self.copy.path + ":" + os.environ["PATH"], **changes)

    def test_raised_privileges(self):
        nobody = 65534
        cases = []
        setuid = self.copy.host_copy("setuid")
        os.chown(setuid, nobody, -1)
        os.chmod(setuid, 0o755 | stat.S_ISUID)
        cases.append(("setuid to another user", [setuid]))
        setgid = self.copy.host_copy("setgid")
        os.chown(setgid, -1, nobody)
        os.chmod(setgid, 0o755 | stat.S_ISGID)
        cases.append(("setgid to another group", [setgid]))
        # Real and effective ids equal, but the kernel marks the start
        # AT_SECURE: file capabilities gained by an unprivileged user.
        capable = self.copy.host_copy("capable")
        subprocess.run(["setcap", "cap_net_bind_service+ep", capable], check=True,
                       capture_output=True, timeout=WAIT)
        cases.append(("file capabilities", ["setpriv", f"--reuid={nobody}", f"--regid={nobody}",
                                            "--clear-groups", capable]))
        # Real and effective ids differing after the start: a root daemon
        # that takes a user's identity to serve it.
        cases.append(("an effective user taken by seteuid", [self.copy.host, f"--seteuid={nobody}"]))
        cases.append(("an effective group taken by setegid",
                      [self.copy.host, f"--setegid={nobody}"]))
        for name, command in cases:
            with self.subTest(name):
                self.copy.clear()
                self.assert_terminal_asks(self.hostile_environment(), command=command)
                # What runs the host, and a host started without privileges,
                # may load the module themselves; nothing else may run.
                callers = {os.path.basename(part) for part in command}
                self.assertEqual({mark: program for mark, program in self.copy.recorded().items()
                                  if os.path.basename(program) not in callers}, {},
                                 "started or loaded")

    def test_without_privileges_the_program_starts(self):
        # The same host and environment, without privileges: the recording
        # copy sees the program start, so the test above could see it too.
        self.assert_terminal_asks(self.hostile_environment(), command=[self.copy.host])
        self.assertIn("program", self.copy.recorded())

    def test_no_program_without_a_display_named(self):
        # Empty variables name no display, even while a compositor listens
        # at the default Wayland socket.
        self.enter(Weston(self.runtime, "wayland-0"))
        cases = [
            ("DISPLAY empty", {"DISPLAY": ""}),
            ("WAYLAND_DISPLAY empty", {"DISPLAY": None, "WAYLAND_DISPLAY": ""}),
            ("both empty", {"DISPLAY": "", "WAYLAND_DISPLAY": ""}),
            ("neither set", {"DISPLAY": None}),
        ]
        for name, changes in cases:
            with self.subTest(name):
                self.copy.clear()
                self.assert_terminal_asks(self.environment(LD_LIBRARY_PATH=None, **changes),
                                          command=[self.copy.host])
                self.assertEqual(self.copy.recorded(), {}, "a program was started")


class WhereTheProgramIs(DialogTest):
    """The library finds its program from its own real file, however it was
    reached: through a symbolic link from another directory, or opened by a
    relative name from a directory the host has left since."""

    def assert_dialog_from(self, host_command, env, program):
        with Host(env, command=host_command) as host:
            window = self.xvfb.viewable_window(TITLE, host)
            pid, _ = processes.dialog_group(host.process.pid, WAIT)
            self.assertEqual(os.readlink(f"/proc/{pid}/exe"), program)
            press("Return")(self.xvfb, window, host)
            output = host.finish()
            self.assertEqual(host.process.returncode, 0, host.stderr())
            self.assertIn("asking\n" + CONSENTED + "\n", output)
            self.assertNotIn(CAPTION, host.screen, "the terminal was asked")

    def test_through_a_symbolic_link(self):
        elsewhere = tempfile.TemporaryDirectory()
        self.addCleanup(elsewhere.cleanup)
        library = os.path.realpath(
            os.path.join(path_from_env("TROVIK_INSTALLED_LIBDIR"), "libtrovik.so.1"))
        os.symlink(library, os.path.join(elsewhere.name, "libtrovik.so.1"))
        self.assert_dialog_from(wrapped("TROVIK_HOST"),
                                self.environment(LD_LIBRARY_PATH=elsewhere.name),
                                path_from_env("TROVIK_INSTALLED_DIALOG"))

    def test_opened_by_a_relative_name(self):
        # From the library's directory as "./libtrovik.so.1"; the host then
        # moves to / before it asks, in a plug-in that uses the library.
        libdir = path_from_env("TROVIK_INSTALLED_LIBDIR")
        command = [path_from_env("TROVIK_PLUGIN_HOST"), "./libtrovik.so.1", "--chdir=/",
                   path_from_env("TROVIK_QUESTION_PLUGIN")]
        with contextlib.chdir(libdir):
            env = self.environment(LD_LIBRARY_PATH=None)
            self.assert_dialog_from(command, env, path_from_env("TROVIK_INSTALLED_DIALOG"))


    def test_no_program_where_its_path_is_too_long(self):
        # The library lies so deep that its program's path is longer than
        # PATH_MAX: nothing is started, not even what lies where the path,
        # cut short, would lead.
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        library = "libtrovik.so.1"
        longest = os.pathconf(scratch.name, "PC_PATH_MAX") - 1  # the terminating NUL
        libdir = scratch.name
        while len(libdir) + 1 < longest - len(os.sep + library):
            libdir = os.path.join(libdir, "d" * min(200, longest - len(os.sep + library)
                                                    - len(libdir) - 1))
        program = os.path.relpath(path_from_env("TROVIK_INSTALLED_DIALOG"),
                                  path_from_env("TROVIK_INSTALLED_LIBDIR"))
        cut = os.path.normpath(os.path.join(libdir, program)[:longest])
        self.assertTrue(cut.startswith(scratch.name + os.sep), "the cut path leads out")
        os.makedirs(os.path.dirname(cut), exist_ok=True)
        marker = os.path.join(scratch.name, "started")
        with open(cut, "w") as script:
            script.write(f"#!/bin/sh\ntouch {marker}\n")
        os.chmod(cut, 0o755)
        os.makedirs(libdir, exist_ok=True)
        shutil.copy(os.path.join(path_from_env("TROVIK_INSTALLED_LIBDIR"), library), libdir)
        self.assert_terminal_asks(self.environment(LD_LIBRARY_PATH=libdir))
        self.assertFalse(os.path.exists(marker), "the program's path, cut short, was started")


class InstalledTree(DialogTest):
    def test_installed_tree_static_plugin_then_moved(self):
        # Debian's layout (lib/<triplet>, libexec) installed. The static
        # library, linked into a plug-in outside the tree, uses the
        # configured install path. The tree is then moved: the shared
        # library, and the static one linked into an executable in its bin/
        # or a plug-in in its libdir, still find the program from where
        # they lie.
        work = tempfile.TemporaryDirectory()
        self.addCleanup(work.cleanup)
        build, prefix, moved = (os.path.join(work.name, d) for d in ("build", "prefix", "moved"))
        libdir = "lib/x86_64-linux-gnu"
        cmake = path_from_env("TROVIK_CMAKE")
        cxx = path_from_env("TROVIK_CXX")
        source = path_from_env("TROVIK_SOURCE_DIR")
        for command in (
                [cmake, "-S", source, "-B", build, "-G", "Ninja",
                 "-DBUILD_TESTING=OFF", "-DTROVIK_BUILD_BENCHMARKS=OFF", "-DCMAKE_BUILD_TYPE=Release",
                 "-DCMAKE_CXX_COMPILER=" + cxx, "-DCMAKE_INSTALL_PREFIX=" + prefix,
                 "-DCMAKE_INSTALL_LIBDIR=" + libdir],
                [cmake, "--build", build],
                [cmake, "--install", build]):
            subprocess.run(command, check=True, capture_output=True, timeout=WAIT)
        program = os.path.join(prefix, "libexec/trovik/trovik-dialog")
        self.assertTrue(os.access(program, os.X_OK))

        def link_static(output, *sources, options=()):
            os.makedirs(os.path.dirname(output), exist_ok=True)
            subprocess.run(
                # The source tree for what the test programs share
                # (test/question/same_mode.h); the library's header as installed.
                [cxx, "-std=c++17", *options, "-I", os.path.join(prefix, "include"), "-I", source,
                 *(os.path.join(source, "test/question/shipped", name) for name in sources),
                 os.path.join(prefix, libdir, "libtrovik.a"), "-o", output],
                check=True, capture_output=True, timeout=WAIT)

        outside = os.path.join(work.name, "plugins", "static.so")
        plugin = os.path.join(prefix, libdir, "static-plugin.so")
        for where in (outside, plugin):
            link_static(where, "question_plugin.cpp", options=("-shared", "-fPIC"))
        executable = os.path.join(prefix, "bin", "static-host")
        link_static(executable, "host.cpp", "dialog_reports.cpp", options=("-pthread", "-rdynamic"))

        def assert_dialog_from(command, env, expected):
            with Host(env, command=command) as host:
                window = self.xvfb.viewable_window(TITLE, host)
                pid, _ = processes.dialog_group(host.process.pid, WAIT)
                self.assertEqual(os.readlink(f"/proc/{pid}/exe"), expected)
                press("Return")(self.xvfb, window, host)
                self.assertIn("value 2\n", host.finish())

        plugin_host = path_from_env("TROVIK_PLUGIN_HOST")
        unlinked = self.environment(LD_LIBRARY_PATH=None)
        assert_dialog_from([plugin_host, outside], unlinked, program)
        os.rename(prefix, moved)
        moved_program = os.path.join(moved, "libexec/trovik/trovik-dialog")
        cases = [
            ("the shared library", wrapped("TROVIK_HOST"),
             self.environment(LD_LIBRARY_PATH=os.path.join(moved, libdir))),
            ("the static library in a plug-in in the tree",
             [plugin_host, plugin.replace(prefix, moved)], unlinked),
            ("the static library in an executable in the tree",
             [executable.replace(prefix, moved)], unlinked),
        ]
        for name, command, env in cases:
            with self.subTest(name):
                assert_dialog_from(command, env, moved_program)


if __name__ == "__main__":
    unittest.main()
