#!/usr/bin/env python3
"""Signals in a terminal: tikko --tty in a pseudo-terminal (bench/ptyterm.py).

- SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM and a real-time signal end the program as SIGTERM
  does: exit status 0, the running lap recorded, the terminal put back (mouse reports and
  bracketed paste off, the cursor shown, the alternate screen left, the modes of before);
- SIGPIPE ends nothing: a split after it is still recorded;
- SIGTRAP and SIGSYS are crashes: the terminal is put back, the signal ends the program.

Usage: fault_ttysignals.py TIKKO SOURCE_DIR
"""
import os
import shutil
import signal
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.join(sys.argv[2], "bench"))
from ptyterm import Session, tty_env  # noqa: E402

TIKKO = os.path.abspath(sys.argv[1])
ENTER, SPACE, F10 = b"\r", b" ", b"\x1b[21~"
MODES_OFF = (b"\x1b[?1000l", b"\x1b[?1006l", b"\x1b[?2004l")
CURSOR_SHOWN, ALT_LEFT = b"\x1b[?25h", b"\x1b[?1049l"
FAILS = []


def fail(what):
    print("FAIL: " + what, flush=True)
    FAILS.append(what)


def until(check, timeout_s=10):
    end = time.monotonic() + timeout_s
    while time.monotonic() < end:
        if check():
            return True
        time.sleep(0.02)
    return check()


def output(s, since=0):
    return b"".join(b for _, b in list(s.chunks))[since:]


def laps(d):
    try:
        with open(os.path.join(d, "laps.dat"), "rb") as f:
            return f.read().count(b"\r\n")
    except OSError:
        return 0


def put_back(out):
    """What is missing of what puts the terminal back."""
    return [w for w in MODES_OFF + (CURSOR_SHOWN, ALT_LEFT) if w not in out]


def start(work, name):
    d = os.path.join(work, name)
    os.mkdir(d)
    s = Session([TIKKO, "--tty", "--graphics", "text", "laps.dat"], tty_env(d), 24, 80, cwd=d)
    if not s.wait_output():
        fail("%s: no screen at the start" % name)
    return d, s


def slave_modes(s):
    fd = os.open(s.slave_path, os.O_RDWR | os.O_NOCTTY)
    try:
        return termios.tcgetattr(fd)
    finally:
        os.close(fd)


def ending_signals(work):
    for sig in (signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGVTALRM,
                signal.SIGRTMIN + 2):
        name = signal.Signals(sig).name if sig in signal.Signals.__members__.values() \
            else "SIGRTMIN+2"
        d, s = start(work, name)
        s.send(ENTER)
        until(lambda: len(output(s)) > 0)
        time.sleep(0.2)
        since = len(output(s))
        os.kill(s.pid, sig)
        if not until(lambda: not s.alive()):
            fail("%s: the program did not end" % name)
        lflag = slave_modes(s)[3] if not s.alive() else 0
        status = s.finish()
        out = output(s, since)
        if status != 0:
            fail("%s: wait status %s, not an exit with 0" % (name, status))
        if put_back(out):
            fail("%s: the terminal was not put back: %r missing" % (name, put_back(out)))
        if not lflag & termios.ICANON or not lflag & termios.ECHO:
            fail("%s: the terminal's modes were left raw" % name)
        if laps(d) != 1:
            fail("%s: %d laps recorded, not the running one" % (name, laps(d)))


def sigpipe(work):
    d, s = start(work, "SIGPIPE")
    s.send(ENTER)
    time.sleep(0.2)
    os.kill(s.pid, signal.SIGPIPE)
    s.send(SPACE)
    if not until(lambda: laps(d) == 1):
        fail("SIGPIPE: the split after it was not recorded (alive: %s)" % s.alive())
    if s.finish(F10) != 0:
        fail("SIGPIPE: F10 after it did not end the program with 0")


def crashes(work):
    for sig in (signal.SIGTRAP, signal.SIGSYS):
        name = signal.Signals(sig).name
        d, s = start(work, name)
        since = len(output(s))
        os.kill(s.pid, sig)
        if not until(lambda: not s.alive()):
            fail("%s: the program did not end" % name)
        status = s.finish()
        if not (os.WIFSIGNALED(status) and os.WTERMSIG(status) == sig):
            fail("%s: wait status %s, not the signal's" % (name, status))
        if put_back(output(s, since)):
            fail("%s: the terminal was not put back: %r missing" % (
                name, put_back(output(s, since))))


def main():
    work = tempfile.mkdtemp(prefix="tikko_ttysignals_")
    try:
        ending_signals(work)
        sigpipe(work)
        crashes(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if FAILS:
        print("%d failed" % len(FAILS))
        return 1
    print("signals in a terminal passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
