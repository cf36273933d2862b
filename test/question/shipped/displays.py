"""Displays of the test's own for the dialog: a headless Wayland compositor,
an X server that wants a cookie, and a proxy that puts a slow or stalling
link between a program and a display. Each picks its own names, so tests
may run side by side, and ends everything it started."""

import array
import os
import queue
import random
import select
import socket
import subprocess
import tempfile
import threading
import time

from harness import WAIT, Xvfb, path_from_env


class RuntimeDirectory:
    """A private XDG_RUNTIME_DIR, where Wayland sockets and the user's bus
    would be."""

    def __enter__(self):
        self._directory = tempfile.TemporaryDirectory()
        os.chmod(self._directory.name, 0o700)
        self.path = self._directory.name
        return self

    def __exit__(self, *exc):
        self._directory.cleanup()


class Weston:
    """A headless Wayland compositor (no seat: no keyboard, no pointer) with
    its socket `name` in the runtime directory `runtime`."""

    def __init__(self, runtime, name="wayland-0"):
        self.runtime = runtime
        self.name = name
        self.socket = os.path.join(runtime, name)

    def __enter__(self):
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime)
        for name in ("DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        self.process = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--use-pixman", "--idle-time=0",
             "--socket=" + self.name], env=env, start_new_session=True,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Weston says nothing when it is ready; its socket answers then.
        deadline = time.monotonic() + WAIT
        while not self._answers():
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.__exit__()
                raise RuntimeError("weston did not start")
            time.sleep(0.05)
        return self

    def _answers(self):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
            try:
                probe.connect(self.socket)
                return True
            except OSError:
                return False

    def __exit__(self, *exc):
        # Its shell and keyboard clients are in its session: end them too.
        try:
            os.killpg(self.process.pid, 15)
        except ProcessLookupError:
            pass
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, 9)
            self.process.wait()


class XvfbWithCookie(Xvfb):
    """An X server that lets in only clients that show its cookie, which is
    in the file `authority` (XAUTHORITY)."""

    def __enter__(self):
        self._directory = tempfile.TemporaryDirectory()
        self.authority = os.path.join(self._directory.name, "Xauthority")
        server_authority = os.path.join(self._directory.name, "server")
        cookie = os.urandom(16).hex()
        subprocess.run(["xauth", "-f", server_authority, "add", ":0", ".", cookie], check=True,
                       capture_output=True, timeout=WAIT)
        self.options = ["-auth", server_authority]
        super().__enter__()
        subprocess.run(["xauth", "-f", self.authority, "add", self.display, ".", cookie],
                       check=True, capture_output=True, timeout=WAIT)
        return self

    def run(self, *command):
        env = dict(os.environ, DISPLAY=self.display, XAUTHORITY=self.authority)
        return subprocess.run(command, env=env, capture_output=True, text=True, check=True,
                              timeout=WAIT).stdout

    def __exit__(self, *exc):
        super().__exit__(*exc)
        self._directory.cleanup()


class Proxy:
    """A socket of the test's own at `path` whose connections are forwarded
    to the display socket `target`, descriptors passed along (Wayland sends
    its buffers so). Each chunk arrives `delay` seconds after it was sent,
    each way, so a round trip takes twice that. With `stall_after`, the
    proxy forwards that many bytes from the client and nothing more either
    way, keeping the connection open: a display that stops answering. With
    `replies_until`, it forwards all the client sends, and nothing back once
    the client has sent that many bytes: a display that takes requests and
    answers none."""

    def __init__(self, target, path, delay=0.0, stall_after=None, replies_until=None):
        self.target = target
        self.path = path
        self.delay = delay
        self.stall_after = stall_after
        self.replies_until = replies_until
        self.forwarded = 0  # bytes from clients, over all connections
        self.writes = []  # where each write of a client began, in those bytes
        self.descriptors = []  # where a client's write carried descriptors
        self.connections = 0
        self._sockets = []
        self._threads = []
        self._lock = threading.Lock()

    def __enter__(self):
        self.listener = self.bind()
        self.listener.listen(8)
        self._start(self._accept)
        return self

    def bind(self):
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        listener.bind(self.path)
        return listener

    def _start(self, function, *args):
        thread = threading.Thread(target=function, args=args, daemon=True)
        thread.start()
        self._threads.append(thread)

    def _accept(self):
        while True:
            try:
                client = self.listener.accept()[0]
            except OSError:  # closed by __exit__
                return
            self.connections += 1
            server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            server.connect(self.target)
            self._sockets += [client, server]
            for source, destination, from_client in ((client, server, True),
                                                     (server, client, False)):
                chunks = queue.Queue()
                self._start(self._receive, source, chunks, from_client)
                self._start(self._send, destination, chunks)

    def _allowed(self, size, from_client, descriptors):
        """How much of `size` bytes may pass now."""
        with self._lock:
            if self.replies_until is not None and not from_client:
                allowed = size if self.forwarded < self.replies_until else 0
            elif self.stall_after is None:
                allowed = size
            elif from_client:
                allowed = max(0, min(size, self.stall_after - self.forwarded))
            else:
                allowed = size if self.forwarded < self.stall_after else 0
            if from_client:
                self.writes.append(self.forwarded)
                if descriptors:
                    self.descriptors.append(self.forwarded)
                self.forwarded += allowed
            return allowed

    def _receive(self, source, chunks, from_client):
        space = socket.CMSG_SPACE(253 * 4)  # the most descriptors a message carries
        while True:
            try:
                data, ancillary, _, _ = source.recvmsg(65536, space)
            except OSError:
                data, ancillary = b"", []
            fds = [fd for level, kind, payload in ancillary
                   if level == socket.SOL_SOCKET and kind == socket.SCM_RIGHTS
                   for fd in memoryview(payload).cast("i")]
            allowed = self._allowed(len(data), from_client, bool(fds))
            if data and allowed == 0:  # stalled: nothing passes, the connection stays open
                for fd in fds:
                    os.close(fd)
                continue
            chunks.put((time.monotonic() + self.delay, data[:allowed], fds))
            if not data:
                return

    @staticmethod
    def _send(destination, chunks):
        while True:
            due, data, fds = chunks.get()
            if not data:  # the other side's end: passed on
                try:
                    destination.shutdown(socket.SHUT_WR)
                except OSError:
                    pass
                return
            time.sleep(max(0.0, due - time.monotonic()))
            rights = [(socket.SOL_SOCKET, socket.SCM_RIGHTS, array.array("i", fds).tobytes())]
            try:
                destination.sendmsg([data], rights if fds else [])
            except OSError:
                return
            finally:
                for fd in fds:
                    os.close(fd)

    def __exit__(self, *exc):
        self.listener.shutdown(socket.SHUT_RDWR)
        self.listener.close()
        for connection in self._sockets:
            try:
                connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            connection.close()
        for thread in self._threads:
            thread.join(timeout=WAIT)
        if os.path.exists(self.path):
            os.unlink(self.path)


def x11_socket(display):
    return f"/tmp/.X11-unix/X{display[1:]}"


def bind_x11_socket():
    """(a Unix socket bound where X clients look for a display, its display
    name): on a number no other socket holds, so that tests side by side
    each get one of their own; binding is what settles it."""
    os.makedirs("/tmp/.X11-unix", mode=0o1777, exist_ok=True)
    first = random.randrange(1000, 30000)
    for number in range(first, first + 1000):
        name = f":{number}"
        if os.path.exists(f"/tmp/.X{number}-lock"):  # an X server's
            continue
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            listener.bind(x11_socket(name))
            return listener, name
        except OSError:
            listener.close()
    raise RuntimeError("no free X display number")


class X11Proxy(Proxy):
    """A proxy for the X display `display`, itself a display (`name`). With
    stall_after=0 it is a display that accepts and never answers, as a
    frozen X server or a dead ssh tunnel does."""

    def __init__(self, display, **options):
        super().__init__(x11_socket(display), None, **options)

    def bind(self):
        listener, self.name = bind_x11_socket()
        self.path = x11_socket(self.name)
        return listener


class DeadX11Display:
    """A display name whose socket refuses every connection: bound, so that
    no one else takes the number meanwhile, and never listening."""

    def __enter__(self):
        self._socket, self.name = bind_x11_socket()
        return self

    def __exit__(self, *exc):
        self._socket.close()
        os.unlink(x11_socket(self.name))


class OtherWindow:
    """Another application's window over the whole screen of `display`
    (trovik_other_window), always on top with above=True; `window` is its id
    once it is mapped, `keys()` how many keys it has got so far."""

    def __init__(self, display, above=False):
        self.display = display
        self.above = above
        self._keys = 0

    def __enter__(self):
        self.process = subprocess.Popen(
            [path_from_env("TROVIK_OTHER_WINDOW"), *(["--above"] if self.above else [])],
            env=dict(os.environ, DISPLAY=self.display), stdout=subprocess.PIPE)
        ready, _, _ = select.select([self.process.stdout], [], [], WAIT)
        line = self.process.stdout.readline().decode() if ready else ""
        if not line.startswith("mapped "):
            self.__exit__()
            raise RuntimeError(f"the other window was not mapped: {line!r}")
        self.window = line.split()[1]
        os.set_blocking(self.process.stdout.fileno(), False)
        return self

    def keys(self):
        self._keys += (self.process.stdout.read() or b"").count(b"key\n")
        return self._keys

    def __exit__(self, *exc):
        self.process.kill()
        self.process.wait()
        self.process.stdout.close()
