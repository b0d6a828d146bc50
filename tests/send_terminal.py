#!/usr/bin/env python3
"""tikko --send against Tikkos in pseudo-terminals: keys from --send are timed when the
Tikko takes them and recorded like the keyboard's, each goes to the Tikko of its lap file,
garbage, long lines, a flood and another user leave the laps exact, every way out removes
the socket, and a socket left by kill -9 is replaced by the next Tikko.

Usage: send_terminal.py TIKKO SOURCE_DIR
"""
import glob
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(sys.argv[2], "bench"))
from ptyterm import Session, tty_env  # noqa: E402

TIKKO = os.path.abspath(sys.argv[1])
F10, SPACE = b"\x1b[21~", b" "
LIMIT_S = 20            # how long anything awaited may take at most
# How long after its "ok" a Tikko may take to read the clock for the key: a pass of its
# loop, longer on a loaded machine.
TAKE_S = 0.25
FAILS = []


def fail(what):
    print("FAIL: " + what)
    FAILS.append(what)


def ok(what):
    print("ok: " + what)


def await_true(what, check):
    end = time.monotonic() + LIMIT_S
    while time.monotonic() < end:
        if check():
            return True
        time.sleep(0.02)
    fail("waited in vain for " + what)
    return False


def hund(text):
    h, m, s = text.strip().split(":")
    return int(h) * 360000 + int(m) * 6000 + round(float(s) * 100)


def laps(path):
    try:
        with open(path, newline="") as f:
            return [(hund(line[0:11]), hund(line[12:23]))
                    for line in f.read().split("\r\n") if line]
    except FileNotFoundError:
        return []


def stepped(argv, steps):
    """argv run after changing into each of `steps` in turn: a directory whose full name is
    longer than a path may be is reached a piece at a time."""
    if not steps:
        return argv
    walk = ("import os, sys\n"
            "n = int(sys.argv[1])\n"
            "for d in sys.argv[2:2 + n]:\n"
            "    os.chdir(d)\n"
            "os.execv(sys.argv[2 + n], sys.argv[2 + n:])\n")
    return [sys.executable, "-c", walk, str(len(steps))] + list(steps) + argv


class Env:
    def __init__(self, work):
        self.work = work
        self.run = os.path.join(work, "run")
        os.mkdir(self.run, 0o700)
        self.env = tty_env(work)
        self.env["XDG_RUNTIME_DIR"] = self.run

    def sockets(self):
        """The sockets named after a lap file's place; beside each, while its Tikko holds
        the lock, a second name (file-DEV-INO.sock) of the file locked."""
        return sorted(p for p in glob.glob(os.path.join(self.run, "tikko", "*.sock"))
                      if not os.path.basename(p).startswith("file-"))

    def all_sockets(self):
        return sorted(glob.glob(os.path.join(self.run, "tikko", "*")))

    def send(self, key, lapfile=None, cwd=None, user=None, steps=None):
        """Runs tikko --send; (status, stderr, monotonic before, monotonic after)."""
        argv = stepped([TIKKO, "--send", key] + ([lapfile] if lapfile else []), steps)
        if user:
            argv = ["runuser", "-u", user, "--"] + argv
        t0 = time.monotonic()
        p = subprocess.run(argv, cwd=cwd or self.work, env=self.env, capture_output=True,
                           text=True, timeout=LIMIT_S)
        return p.returncode, p.stderr.strip(), t0, time.monotonic()

    def start(self, args, cwd=None, steps=None):
        """A Tikko in a pseudo-terminal; returns it once its socket is there."""
        before = set(self.sockets())
        s = Session(stepped([TIKKO] + args, steps), self.env, 30, 100, cwd=cwd or self.work)
        await_true("the socket of tikko %s" % " ".join(args),
                   lambda: set(self.sockets()) - before or not s.alive())
        new = set(self.sockets()) - before
        s.socket = new.pop() if new else None
        return s


def taken(result):
    """When a Tikko read the clock for a key sent: after --send began, and at most a
    pass after its "ok" came back."""
    return result[2], result[3] + TAKE_S


def within(what, lap, since, until):
    """The lap time (hundredths) is the time between two moments, each known to lie in an
    interval (earliest, latest), a hundredth's cut aside."""
    lo_s, hi_s = until[0] - since[1], until[1] - since[0]
    if lo_s - 0.01 <= lap / 100 <= hi_s + 0.01:
        return True
    fail("%s: %.2f s, not within %.3f to %.3f" % (what, lap / 100, lo_s, hi_s))
    return False


def sent(what, result, status=0):
    rc, err = result[0], result[1]
    if rc != status:
        fail("%s: --send ended with %d, not %d: %s" % (what, rc, status, err))
        return False
    return True


def raw(path, data, close_write=False):
    """Connects and writes `data`; what came back before the Tikko closed the connection."""
    c = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    c.settimeout(LIMIT_S)
    c.connect(path)
    if data:
        c.sendall(data)
    if close_write:
        c.shutdown(socket.SHUT_WR)
    got = b""
    try:
        while True:
            b = c.recv(64)
            if not b:
                break
            got += b
    except ConnectionResetError:
        pass        # closed with bytes unread: what came before counts
    except socket.timeout:
        got += b"<no end>"
    c.close()
    return got


def timed_splits_and_garbage(e):
    """The default lap file and another beside it; the keys go where they are sent."""
    other_dir = os.path.join(e.work, "other")
    os.mkdir(other_dir)
    main = e.start(["--record", "rec.txt"])
    other = e.start([os.path.join(other_dir, "O.DAT")], cwd=other_dir)
    lapfile = os.path.join(e.work, "TIKKO.DAT")
    if not main.socket or not other.socket:
        fail("a Tikko in a terminal made no socket")
        return
    start = e.send("start")
    time.sleep(1.2)           # the lap being timed
    split = e.send("split")
    if sent("start", start) and sent("split", split) and \
            await_true("the first lap", lambda: len(laps(lapfile)) == 1):
        lap = laps(lapfile)[0][0]
        if within("lap 1", lap, taken(start), taken(split)):
            ok("a lap between two --send keys is the time between them (%.2f s)" % (lap / 100))
    if laps(os.path.join(other_dir, "O.DAT")):
        fail("the other Tikko took keys sent to the default lap file")

    # The keyboard's keys and sent ones in one order, each timed when it came.
    t_key = main.send(SPACE) / 1e9
    await_true("the keyboard's split", lambda: len(laps(lapfile)) == 2)
    keyboard = (t_key, time.monotonic())
    second = e.send("Space", lapfile)      # a script's key name, by the absolute name
    sent("Space by an absolute name", second)
    await_true("the sent split", lambda: len(laps(lapfile)) == 3)
    if len(laps(lapfile)) == 3:
        within("lap 3", laps(lapfile)[2][0], keyboard, taken(second))

    # Nothing of this reaches the watch; each is closed, the flood a bounded number at a
    # time, and within its second those that said nothing.
    path = main.socket
    before = laps(lapfile)
    cases = [
        (b"hello\n", b"no\n"), (b"key nosuch\n", b"no\n"), (b"key F4\nkey F4\n", b"no\n"),
        (b"key " + b"x" * 5000 + b"\n", b"no\n"), (bytes(range(256)), b"no\n"),
        (b"key split\n", b"no\n"),
    ]
    for data, answer in cases:
        got = raw(path, data)
        if got != answer:
            fail("%r: answered %r, not %r" % (data[:20], got, answer))
    got = raw(path, b"key F4", close_write=True)
    if got:
        fail("a command cut short was answered %r" % got)
    flood = []
    for _ in range(300):
        c = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        c.setblocking(False)
        try:
            c.connect(path)
            flood.append(c)
        except (BlockingIOError, ConnectionRefusedError):
            c.close()

    def flood_closed():
        for c in flood:
            try:
                if c.recv(1) != b"":
                    return False
            except BlockingIOError:
                return False
            except OSError:
                pass
        return True
    if await_true("the flood's connections to be closed", flood_closed):
        ok("garbage, long lines and %d silent connections were refused" % len(flood))
    for c in flood:
        c.close()

    # Another user: --send refuses the directory, and a connection of its own gets no key.
    if os.geteuid() == 0 and shutil.which("runuser"):
        os.chmod(e.work, 0o755)
        r = e.send("split", lapfile, user="nobody")
        if r[0] != 1 or "Permission denied" not in r[1]:
            fail("--send as another user: status %d, %s" % (r[0], r[1]))
        for d in (e.run, os.path.dirname(path)):
            os.chmod(d, 0o755)
        os.chmod(path, 0o666)
        probe = ("import socket,sys\n"
                 "c=socket.socket(socket.AF_UNIX);c.settimeout(20);c.connect(sys.argv[1])\n"
                 "try:\n c.sendall(b'key F4\\n');print(c.recv(8))\n"
                 "except OSError as e:print(type(e).__name__)\n")
        p = subprocess.run(["runuser", "-u", "nobody", "--", "python3", "-c", probe, path],
                           capture_output=True, text=True, timeout=LIMIT_S)
        for d in (e.run, os.path.dirname(path)):
            os.chmod(d, 0o700)
        os.chmod(path, 0o600)
        if p.returncode != 0 or p.stdout.strip() not in ("b''", "ConnectionResetError",
                                                         "BrokenPipeError"):
            fail("another user's connection: %s %s" % (p.stdout, p.stderr))
        else:
            ok("another user was refused (%s)" % p.stdout.strip())
    else:
        print("SKIP: another user: needs root and runuser")

    # The watch is as it was, and times on exactly.
    if laps(lapfile) != before:
        fail("the refused connections changed the laps: %s" % laps(lapfile))
    last = e.send("split")
    if sent("split after the garbage", last) and \
            await_true("the lap after the garbage", lambda: len(laps(lapfile)) == 4):
        within("lap 4", laps(lapfile)[3][0], taken(second), taken(last))
        ok("the laps are exact after the refused connections")

    # --send exit ends it as F10 does: a last split, status 0, the socket gone.
    sent("exit", e.send("exit"))
    status = main.finish(timeout_s=LIMIT_S)
    if status != 0:
        fail("after --send exit the Tikko ended with wait status %s" % status)
    if os.path.exists(path):
        fail("the socket is still there after --send exit")
    if len(laps(lapfile)) != 5:
        fail("--send exit while running gave no last split: %s" % laps(lapfile))
    with open(os.path.join(e.work, "rec.txt")) as f:
        keys = [line.split()[1] for line in f if line.startswith("key ")]
    if keys != ["F3", "F4", "Space", "Space", "F4", "F10"]:
        fail("the record holds the keys %s" % keys)
    else:
        ok("sent keys are recorded in order with the keyboard's")
    other.finish(F10, timeout_s=LIMIT_S)


def ways_out(e):
    """Every way out removes the socket."""
    for name, end in [("F10", lambda s: s.send(F10)),
                      ("--send exit", lambda s: e.send("exit", "W.DAT")),
                      ("SIGTERM", lambda s: os.kill(s.pid, signal.SIGTERM)),
                      ("SIGHUP", lambda s: os.kill(s.pid, signal.SIGHUP)),
                      ("SIGQUIT", lambda s: os.kill(s.pid, signal.SIGQUIT))]:
        s = e.start(["W.DAT"])
        if not s.socket:
            fail(name + ": no socket")
            s.finish()
            continue
        end(s)
        await_true("the end after " + name, lambda: not s.alive())
        s.finish()
        if os.path.exists(s.socket) or e.all_sockets():
            fail("a socket is left after %s: %s" % (name, e.all_sockets()))
        else:
            ok("the socket goes with the Tikko after " + name)
    # A fatal exit: no terminal to show the screen in.
    p = subprocess.run([TIKKO, "W.DAT"], cwd=e.work, env=e.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, timeout=LIMIT_S)
    if p.returncode != 1 or e.all_sockets():
        fail("a fatal exit: status %d, sockets left: %s" % (p.returncode, e.all_sockets()))
    else:
        ok("the socket goes with the Tikko after a fatal exit")


def stale_socket(e):
    """kill -9 leaves the socket; --send says no Tikko runs; the next Tikko takes it."""
    s = e.start(["K.DAT"])
    path = s.socket
    os.kill(s.pid, signal.SIGKILL)
    await_true("the killed Tikko to end", lambda: not s.alive())
    s.finish()
    if not path or not os.path.exists(path):
        fail("the killed Tikko left no socket to replace")
        return
    r = e.send("split", "K.DAT")
    if r[0] != 6 or r[1] != "tikko: no Tikko is running on K.DAT":
        fail("--send to a killed Tikko: status %d, %s" % (r[0], r[1]))
    s = Session([TIKKO, "K.DAT"], e.env, 30, 100, cwd=e.work)

    def answers():
        c = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            c.connect(path)
            return True
        except OSError:
            return False
        finally:
            c.close()
    if await_true("the next Tikko to listen on the stale socket's name", answers):
        a, b = e.send("start", "K.DAT"), e.send("split", "K.DAT")
        if sent("start after kill -9", a) and sent("split after kill -9", b) and \
                await_true("the lap", lambda: len(laps(os.path.join(e.work, "K.DAT"))) == 1):
            ok("a socket left by kill -9 is replaced by the next Tikko")
        # A new series moves the old file to K.DAT.bak; the name, and the socket, stay.
        for key in ("stop", "reset", "start", "split"):
            sent(key + " in a new series", e.send(key, "K.DAT"))
        if await_true("the new series", lambda: len(laps(os.path.join(e.work, "K.DAT"))) == 1
                      and len(laps(os.path.join(e.work, "K.DAT.bak"))) == 2):
            ok("keys reach the Tikko across a new series")
    s.finish(F10, timeout_s=LIMIT_S)


def no_tikko(e):
    """No Tikko on the lap file, or only a script's: the documented status 6."""
    r = e.send("split")
    if r[0] != 6 or r[1] != "tikko: no Tikko is running on TIKKO.DAT":
        fail("--send with no Tikko: status %d, %s" % (r[0], r[1]))
    script = os.path.join(e.work, "held.script")
    with open(script, "w") as f:
        f.write("key F3\nsnap mark.pbm\nwait 86000\n")
    p = subprocess.Popen([TIKKO, "--script", script, "S.DAT"], cwd=e.work, env=e.env,
                         stdout=subprocess.DEVNULL)
    await_true("the script run", lambda: os.path.exists(os.path.join(e.work, "mark.pbm")))
    r = e.send("split", "S.DAT")
    p.terminate()
    p.wait(LIMIT_S)
    if r[0] != 6:
        fail("--send to a script run: status %d, %s" % (r[0], r[1]))
    # A directory that is not private is refused by --send.
    bad = os.path.join(e.work, "badrun")
    os.makedirs(os.path.join(bad, "tikko"), 0o700)
    os.chmod(os.path.join(bad, "tikko"), 0o777)
    env = dict(e.env, XDG_RUNTIME_DIR=bad)
    p = subprocess.run([TIKKO, "--send", "split"], cwd=e.work, env=env, capture_output=True,
                       text=True, timeout=LIMIT_S)
    want = "tikko: cannot send the key to the Tikko of TIKKO.DAT: %s/tikko is open to other users" % bad
    if p.returncode != 1 or p.stderr.strip() != want:
        fail("--send with an open directory: status %d, %s" % (p.returncode, p.stderr))
    # A directory that cannot be made: no Tikko can listen there, and --send says why
    # instead of finding nobody (XDG_RUNTIME_DIR=/ as an ordinary user).
    want = "tikko: cannot send the key to the Tikko of TIKKO.DAT: cannot make %s/tikko: " \
           "Permission denied"
    if os.geteuid() != 0:
        closed = os.path.join(e.work, "closed")
        os.mkdir(closed, 0o500)
        p = subprocess.run([TIKKO, "--send", "split"], cwd=e.work, capture_output=True,
                           text=True, timeout=LIMIT_S, env=dict(e.env, XDG_RUNTIME_DIR=closed))
        want %= closed
    elif shutil.which("runuser"):
        p = subprocess.run(["runuser", "-u", "nobody", "--", TIKKO, "--send", "split"], cwd="/",
                           env=dict(e.env, XDG_RUNTIME_DIR="/"), capture_output=True,
                           text=True, timeout=LIMIT_S)
        want %= ""
    else:
        p = None
        print("SKIP: a socket directory that cannot be made: root without runuser")
    if p and (p.returncode != 1 or p.stderr.strip() != want):
        fail("--send where the directory cannot be made: status %d, %s"
             % (p.returncode, p.stderr))
    if not FAILS:
        ok("no Tikko: status 6; a script run does not listen; a directory that is open or"
           " cannot be made is refused")


def deep_dir(top, name):
    """A directory whose full name is longer than PATH_MAX (4096), made a piece at a
    time; the steps from `top` that reach it, each short enough to be given."""
    os.mkdir(os.path.join(top, name))
    part = "d" * 220
    steps = [name, "/".join([part] * 10), "/".join([part] * 10)]
    fd = os.open(top, os.O_RDONLY | os.O_DIRECTORY)
    for piece in [name] + [part] * 20:
        if piece != name:
            os.mkdir(piece, dir_fd=fd)
        nfd = os.open(piece, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
        os.close(fd)
        fd = nfd
    return steps, fd


def laps_at(dir_fd, name):
    try:
        fd = os.open(name, os.O_RDONLY, dir_fd=dir_fd)
    except FileNotFoundError:
        return []
    with os.fdopen(fd, newline="") as f:
        return [line for line in f.read().split("\r\n") if line]


def lap_file_names(e):
    """A Tikko is one file's, by every name of it: two in directories too deep for their
    full names never share a socket, and a hard link reaches the Tikko whose lock holds
    that file, as long as it holds it."""
    steps1, fd1 = deep_dir(e.work, "deep1")
    steps2, fd2 = deep_dir(e.work, "deep2")
    a = e.start([], steps=steps1)
    b = e.start([], steps=steps2)
    if not a.socket or not b.socket or a.socket == b.socket:
        fail("two Tikkos on TIKKO.DAT in two deep directories: sockets %s and %s"
             % (a.socket, b.socket))
    for key in ("start", "split"):
        sent(key + " in the second deep directory", e.send(key, steps=steps2))
    await_true("the second deep Tikko's lap", lambda: len(laps_at(fd2, "TIKKO.DAT")) == 1)
    sent("split in the first deep directory", e.send("split", steps=steps1))
    if laps_at(fd1, "TIKKO.DAT") or len(laps_at(fd2, "TIKKO.DAT")) != 1:
        fail("keys went astray between the deep directories: %s, %s"
             % (laps_at(fd1, "TIKKO.DAT"), laps_at(fd2, "TIKKO.DAT")))
    else:
        ok("two Tikkos in directories deeper than PATH_MAX each take their own keys")
    a.finish(F10, timeout_s=LIMIT_S)
    b.finish(F10, timeout_s=LIMIT_S)
    os.close(fd1)
    os.close(fd2)

    d = os.path.join(e.work, "linked")
    os.mkdir(d)
    s = e.start(["L.DAT"], cwd=d)
    lap_file, bak = os.path.join(d, "L.DAT"), os.path.join(d, "L.DAT.bak")
    os.link(lap_file, os.path.join(d, "hard.dat"))
    for key in ("start", "split"):
        sent(key + " through a hard link", e.send(key, "hard.dat", cwd=d))
    if await_true("the lap sent through the hard link", lambda: len(laps(lap_file)) == 1):
        ok("a hard link of the lap file reaches its Tikko")
    p = subprocess.run([TIKKO, "hard.dat"], cwd=d, env=e.env, capture_output=True,
                       text=True, timeout=LIMIT_S)
    if p.returncode != 4:
        fail("a second Tikko on the hard link: status %d, %s" % (p.returncode, p.stderr))
    # A new series moves that file to L.DAT.bak: the hard link is the old series' now,
    # and the Tikko is the new file's, under a new link too.
    for key in ("stop", "reset", "start", "split"):
        sent(key + " in a new series", e.send(key, "L.DAT", cwd=d))
    await_true("the new series", lambda: len(laps(lap_file)) == 1 and len(laps(bak)) == 2)
    for name in ("hard.dat", "L.DAT.bak"):
        r = e.send("split", name, cwd=d)
        if r[0] != 6 or r[1] != "tikko: no Tikko is running on " + name:
            fail("--send to the old series by %s: status %d, %s" % (name, r[0], r[1]))
    with open(os.path.join(d, "end.txt"), "w") as f:
        f.write("key F10\n")
    p = subprocess.run([TIKKO, "--script", "end.txt", "hard.dat"], cwd=d, env=e.env,
                       capture_output=True, text=True, timeout=LIMIT_S)
    if p.returncode != 0:
        fail("a Tikko on the old series after the new one began: status %d, %s"
             % (p.returncode, p.stderr))
    os.link(lap_file, os.path.join(d, "again.dat"))
    sent("split through a link of the new file", e.send("split", "again.dat", cwd=d))
    if await_true("the lap through the new link", lambda: len(laps(lap_file)) == 2) and \
            len(laps(bak)) == 2:
        ok("after a new series the Tikko is the new file's by any name, the backup no one's")
    s.finish(F10, timeout_s=LIMIT_S)
    if e.all_sockets():
        fail("sockets left: %s" % e.all_sockets())


def main():
    work = tempfile.mkdtemp(prefix="tikko-send-")
    try:
        e = Env(work)
        no_tikko(e)
        timed_splits_and_garbage(e)
        ways_out(e)
        stale_socket(e)
        lap_file_names(e)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if FAILS:
        print("%d failed" % len(FAILS))
        sys.exit(1)
    print("PASS")


main()
