"""The shipped library's question as a desktop dialog, with the library and
its program as installed, on a virtual X server and a headless Wayland
compositor of the test's own, answered the way a person would, by keys or
through a screen reader; and the terminal taking over wherever the dialog
cannot be shown."""

import contextlib
import json
import os
import re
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
from displays import DeadX11Display, Proxy, RuntimeDirectory, Weston, X11Proxy, XvfbWithCookie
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


def press(*keys):
    """Keys typed into the dialog's window, focused first: GTK 3 ignores the
    synthetic events of `xdotool key --window`."""
    return lambda xvfb, window: xvfb.run("xdotool", "windowfocus", "--sync", window, "key", *keys)


def close(xvfb, window):
    xvfb.run(path_from_env("TROVIK_CLOSE_WINDOW"), window)


# How the person answers the dialog, and what the table holds afterwards.
ANSWERS = [
    ("Return", press("Return"), CONSENTED),
    ("space, on the focused Да", press("space"), CONSENTED),
    ("Left to Нет, then space", press("Left", "space"), REFUSED),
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
            answer(self.xvfb, window)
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
            program, _ = processes.dialog_group(host.process.pid, WAIT)
            with open(f"/proc/{program}/maps") as maps:
                libraries = {line.split()[-1].rsplit("/", 1)[-1] for line in maps if ".so" in line}
            press("Escape")(self.xvfb, window)
            self.assert_host_ended_with(host, REFUSED)
        self.assertIn('WM_CLASS(STRING) = "trovik-dialog", "Trovik-dialog"', properties)
        self.assertIn(f'_NET_WM_NAME(UTF8_STRING) = "{TITLE}"', properties)
        self.assertIn("_NET_WM_WINDOW_TYPE_DIALOG", properties)
        self.assertIn("_NET_WM_STATE_MODAL", properties)
        # GDK_GL=disable: the GL stack, a dialog's slowest part to load, is not.
        self.assertFalse([name for name in libraries if re.match(r"lib(GL|GLX|EGL)[._]", name)])

    def test_any_locale(self):
        # GTK draws UTF-8 whatever the locale: one without UTF-8, or one that
        # is not installed, still gets the dialog.
        for locale in ("C", "ru_RU.UTF-8-not-installed"):
            with self.subTest(locale):
                self.assert_answered(press("Return"), CONSENTED, LC_ALL=locale)

    def test_question_that_looks_like_options(self):
        # The caption and the text are never taken for GTK's options: one
        # that names a dead display still has the dialog shown on ours.
        question = (b"--display=" + self.enter(DeadX11Display()).name.encode(), TEXT)
        with DialogProgram(path_from_env("TROVIK_INSTALLED_DIALOG"), self.environment(),
                           question) as program:
            list(program.reports(b"S"))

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
            press("Return")(self.xvfb, second)
            self.assert_host_ended_with(host, "value 3")  # the second question's consent
            for line in ("jumped", "cancellable", "descriptors as before"):
                self.assertRegex(host.stderr(), f"(?m)^{line}$")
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
                while any(processes.alive(pid) for pid in group) and time.monotonic() - killed < 2:
                    time.sleep(0.02)
                gone_after = time.monotonic() - killed
                processes.reap(group)
                self.assertFalse([pid for pid in group if processes.alive(pid)],
                                 "the dialog outlived its host by 2 s")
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
            deadline = time.monotonic() + 10
            while processes.alive(program) and time.monotonic() < deadline:
                time.sleep(0.02)
            self.assertFalse(processes.alive(program), "the program outlived its host by 10 s")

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
            self.assertFalse([pid for pid in group if processes.alive(pid)],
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
            press("Escape")(self.xvfb, window)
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
            press("Return")(self.xvfb, window)
            self.assert_host_ended_with(host, CONSENTED)

    def test_answer_written_as_the_program_ends(self):
        # The program writes its answer and ends between the wait's look at
        # the pipe and its look at the program: the answer is still taken.
        for name, args in (("with a pidfd", ["--answer-as-the-program-ends"]),
                           ("without a pidfd", ["--answer-as-the-program-ends", "--without-pidfd"])):
            with self.subTest(name), self.shown_dialog(args) as (host, window):
                press("Return")(self.xvfb, window)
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
        with self.shown_dialog(["--cancel-asking-thread"]) as (host, window):
            host.process.send_signal(signal.SIGUSR2)
            time.sleep(0.2)  # time for a cancellation that did not wait to act
            press("Return")(self.xvfb, window)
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
    """Every process below the test but the display `servers` ends soon."""
    deadline = time.monotonic() + 10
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
                self.assertIn(outcome + "\n", report["output"])
                self.assertFalse(report["terminal"], "the terminal was asked as well")
                print(f"\n  {display}: found in AT-SPI after {report['found_after']:.2f} s: "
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
        daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--address=unix:path=" + bus],
                                  env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        while not os.path.exists(bus):
            self.assertIsNone(daemon.poll(), "dbus-daemon did not start")
            time.sleep(0.02)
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
        left = [processes.status(pid)[0] for pid in processes.descendants(os.getpid())
                if pid not in theirs and processes.alive(pid)]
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
        connected (on Wayland, the memory of its first frame)."""
        with DialogProgram(path_from_env("TROVIK_INSTALLED_DIALOG"), env) as program:
            marks = {report: proxy.forwarded for report, _ in program.reports(b"S")}
            time.sleep(0.5)  # for what follows the report
        last_write = max(start for start in proxy.writes if start < marks[b"S"])
        frame = min((start for start in proxy.descriptors if start >= marks[b"C"]), default=None)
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
                press("Return")(self.xvfb, window)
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
             "-I", os.path.join(source, "include"),
             os.path.join(source, "test/question/shipped/host.cpp"),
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
            press("Return")(self.xvfb, window)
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
        # library, linked into a plug-in elsewhere, uses the configured
        # install path. The tree is then moved: the shared library still
        # finds its program from where it lies.
        work = tempfile.TemporaryDirectory()
        self.addCleanup(work.cleanup)
        build, prefix, moved = (os.path.join(work.name, d) for d in ("build", "prefix", "moved"))
        libdir = "lib/x86_64-linux-gnu"
        cmake = path_from_env("TROVIK_CMAKE")
        cxx = path_from_env("TROVIK_CXX")
        for command in (
                [cmake, "-S", path_from_env("TROVIK_SOURCE_DIR"), "-B", build, "-G", "Ninja",
                 "-DBUILD_TESTING=OFF", "-DTROVIK_BUILD_BENCHMARKS=OFF", "-DCMAKE_BUILD_TYPE=Release",
                 "-DCMAKE_CXX_COMPILER=" + cxx, "-DCMAKE_INSTALL_PREFIX=" + prefix,
                 "-DCMAKE_INSTALL_LIBDIR=" + libdir],
                [cmake, "--build", build],
                [cmake, "--install", build]):
            subprocess.run(command, check=True, capture_output=True, timeout=WAIT)
        program = os.path.join(prefix, "libexec/trovik/trovik-dialog")
        self.assertTrue(os.access(program, os.X_OK))

        plugin = os.path.join(work.name, "plugins", "static.so")
        os.makedirs(os.path.dirname(plugin))
        subprocess.run(
            [cxx, "-std=c++17", "-shared", "-fPIC", "-I", os.path.join(prefix, "include"),
             os.path.join(path_from_env("TROVIK_SOURCE_DIR"), "test/question/shipped/question_plugin.cpp"),
             os.path.join(prefix, libdir, "libtrovik.a"), "-o", plugin],
            check=True, capture_output=True, timeout=WAIT)
        with Host(self.environment(LD_LIBRARY_PATH=None),
                  command=[path_from_env("TROVIK_PLUGIN_HOST"), plugin]) as host:
            window = self.xvfb.viewable_window(TITLE, host)
            pid, _ = processes.dialog_group(host.process.pid, WAIT)
            self.assertEqual(os.readlink(f"/proc/{pid}/exe"), program)
            press("Return")(self.xvfb, window)
            self.assertIn("value 2\n", host.finish())

        os.rename(prefix, moved)
        with Host(self.environment(LD_LIBRARY_PATH=os.path.join(moved, libdir))) as host:
            window = self.xvfb.viewable_window(TITLE, host)
            pid, _ = processes.dialog_group(host.process.pid, WAIT)
            self.assertEqual(os.readlink(f"/proc/{pid}/exe"),
                             os.path.join(moved, "libexec/trovik/trovik-dialog"))
            press("Return")(self.xvfb, window)
            self.assert_host_ended_with(host, CONSENTED)


if __name__ == "__main__":
    unittest.main()
