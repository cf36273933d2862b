"""What the dialog's processes are doing, read from /proc: who they are, what
they hold open, and whether they are gone."""

import contextlib
import ctypes
import os
import select
import signal
import time

DIALOG = "trovik-dialog"
PR_SET_CHILD_SUBREAPER = 36


def become_subreaper():
    """Makes orphaned descendants (a dialog whose host was killed) children of
    this test, so that they are reaped here rather than left to whatever
    init the machine has."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")


def status(pid):
    """(name, state, parent, process group) of a live process, or None."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            line = stat.read()
    except (FileNotFoundError, ProcessLookupError):
        return None
    name = line[line.index("(") + 1:line.rindex(")")]
    state, parent, group = line[line.rindex(")") + 2:].split()[:3]
    return name, state, int(parent), int(group)


def all_pids():
    return [int(entry) for entry in os.listdir("/proc") if entry.isdigit()]


def dialog_group(host_pid, timeout):
    """(the program's pid, the pids of its process group: the program and
    what it started) of the dialog the host started, once it is there."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for pid in all_pids():
            info = status(pid)
            if info and info[0] == DIALOG and info[2] == host_pid:
                group = [p for p in all_pids() if (status(p) or (0, 0, 0, None))[3] == pid]
                return pid, group
        time.sleep(0.05)
    raise AssertionError(f"the host started no {DIALOG}")


def descendants(ancestor):
    """The pids of the processes below `ancestor`: its children, theirs, and
    so on (orphans come back to a subreaper)."""
    parents = {pid: info[2] for pid in all_pids() if (info := status(pid))}
    found = []
    for pid in parents:
        parent = parents.get(pid)
        while parent is not None and parent != ancestor:
            parent = parents.get(parent)
        if parent == ancestor:
            found.append(pid)
    return found


def with_environment(entry):
    """The pids of live processes whose environment holds `entry`
    ("NAME=value"): what a session started, whoever became their parent."""
    found = []
    for pid in all_pids():
        try:
            with open(f"/proc/{pid}/environ", "rb") as environ:
                entries = environ.read().split(b"\0")
        except (FileNotFoundError, ProcessLookupError, PermissionError):
            continue
        if entry.encode() in entries and alive(pid):
            found.append(pid)
    return found


def alive(pid):
    """A process that exists and is no zombie."""
    info = status(pid)
    return info is not None and info[1] != "Z"


def ended(pids, timeout):
    """Whether every one of `pids` ends (a zombie counts) within `timeout`
    seconds; waits on a pidfd of each, which is readable once it has."""
    pidfds = []
    try:
        for pid in pids:
            try:
                pidfds.append(os.pidfd_open(pid))
            except ProcessLookupError:
                pass  # gone and reaped already
        deadline = time.monotonic() + timeout
        for pidfd in pidfds:
            if not select.select([pidfd], [], [], max(0.0, deadline - time.monotonic()))[0]:
                return False
        return True
    finally:
        for pidfd in pidfds:
            os.close(pidfd)


def outliving(pids, timeout):
    """Those of `pids` still alive once every one has ended or `timeout`
    seconds have passed: a process that is ending (killed, or left by its
    parent) is not taken for one left behind."""
    ended(pids, timeout)
    return [pid for pid in pids if alive(pid)]


def signal_taken(pid, number, timeout):
    """Whether the process `pid` takes the signal `number` sent to it within
    `timeout` seconds: once no thread of it has the signal pending, as its
    status shows."""
    mask = 1 << number - 1
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        pending = 0
        with contextlib.suppress(FileNotFoundError, ProcessLookupError):
            for task in os.listdir(f"/proc/{pid}/task"):
                with open(f"/proc/{pid}/task/{task}/status") as status:
                    for line in status:
                        if line.startswith(("SigPnd:", "ShdPnd:")):
                            pending |= int(line.split()[1], 16)
        if not pending & mask:
            return True
        time.sleep(0.01)
    return False


def reap(pids):
    """Reaps those of `pids` that ended as children of this test."""
    for pid in pids:
        try:
            os.waitpid(pid, os.WNOHANG)
        except ChildProcessError:
            pass


def end(pids):
    """Kills those of `pids` still there (a test's leftovers), and reaps them."""
    for pid in pids:
        with contextlib.suppress(ProcessLookupError):
            os.kill(pid, signal.SIGKILL)
    reap(pids)


def leftover_dialogs(*parents):
    """Live dialog processes whose parent is one of `parents`."""
    return [pid for pid in all_pids()
            if (info := status(pid)) and info[0] == DIALOG and info[1] != "Z"
            and info[2] in parents]


def open_files(pid):
    """{descriptor: (what it names, (device, inode))} for a live process."""
    files = {}
    directory = f"/proc/{pid}/fd"
    for entry in os.listdir(directory):
        path = os.path.join(directory, entry)
        try:
            target = os.stat(path)
            files[int(entry)] = (os.readlink(path), (target.st_dev, target.st_ino))
        except FileNotFoundError:
            pass  # closed meanwhile
    return files
