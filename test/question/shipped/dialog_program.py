"""trovik-dialog run by itself, as the library runs it: the answer pipe as
its descriptor 3, a process group of its own, /dev/null as its standard
streams. For tests and benchmarks that watch the program's reports."""

import os
import select
import subprocess
import time

from harness import CAPTION, TEXT, WAIT


class DialogProgram:
    """One run of the program at `path` in `env`, asking `question` (caption
    and text), ended with its group on exit. `started` is when it was
    spawned (time.monotonic())."""

    def __init__(self, path, env, question=(CAPTION, TEXT)):
        self.path = path
        self.env = env
        self.question = question

    def __enter__(self):
        self._reports, write_end = os.pipe()
        self.started = time.monotonic()
        self.process = subprocess.Popen(
            [self.path, *self.question], env=self.env, start_new_session=True,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            # Python's own descriptors are not inheritable: only this one passes.
            close_fds=False, preexec_fn=lambda: os.dup2(write_end, 3))
        os.close(write_end)
        return self

    def reports(self, until):
        """Each report as it comes, with the time since the start, up to and
        including `until`; an AssertionError if the program ends or says
        nothing for WAIT seconds first."""
        while True:
            ready, _, _ = select.select([self._reports], [], [], WAIT)
            report = os.read(self._reports, 1) if ready else b""
            if not report:
                raise AssertionError(f"the program ended or stalled before {until!r}")
            yield report, time.monotonic() - self.started
            if report == until:
                return

    def reports_to_end(self):
        """Every report up to the program's end, or up to b"S" (a window on
        the screen, which may stay there): for a program that must end."""
        reports = b""
        for report in iter(lambda: self._next(), b""):
            reports += report
            if report == b"S":
                break
        return reports

    def _next(self):
        ready, _, _ = select.select([self._reports], [], [], WAIT)
        if not ready:
            raise AssertionError("the program neither ended nor reported")
        return os.read(self._reports, 1)

    def __exit__(self, *exc):
        try:
            os.killpg(self.process.pid, 9)
        except ProcessLookupError:
            pass
        self.process.wait()
        os.close(self._reports)
