#!/usr/bin/env python3
"""Synchronized updates (mode 2026) in pairs: in a pty answering as kitty, which reports
the mode, every end the program sends follows a begin, and at the end of a run every begin
has its end; kitty logs an end without a begin. A run ended by F10, one ended by SIGTERM,
and one stopped with Ctrl-Z and continued with `fg` under an interactive bash, each with
the watch running (frames going out).

Usage: ttysync.py TIKKO SOURCE_DIR
"""
import os
import shutil
import signal
import sys
import tempfile

sys.path.insert(0, os.path.join(sys.argv[2], "bench"))
from ptyterm import FakeTerminal, Session, tty_env  # noqa: E402
from ptychecks import FAILS, fail, run_cases, until  # noqa: E402

TIKKO = os.path.abspath(sys.argv[1])
ENTER, F10, CTRL_Z = b"\r", b"\x1b[21~", b"\x1a"
BEGIN, END = b"\x1b[?2026h", b"\x1b[?2026l"


def output(s):
    return b"".join(b for _, b in list(s.chunks))


def check_pairs(name, out):
    """Begins and ends alternate, a begin first, and the last end closes the last begin."""
    marks = []
    at = 0
    while True:
        b, e = out.find(BEGIN, at), out.find(END, at)
        if b < 0 and e < 0:
            break
        if e < 0 or 0 <= b < e:
            marks.append("b")
            at = b + len(BEGIN)
        else:
            marks.append("e")
            at = e + len(END)
    begins, ends = marks.count("b"), marks.count("e")
    if begins < 3:
        fail("%s: %d synchronized updates: the fake terminal's answer was not taken" %
             (name, begins))
    if marks != ["b", "e"] * (len(marks) // 2) or len(marks) % 2:
        fail("%s: %d begins, %d ends, not in pairs" % (name, begins, ends))


def session(work, name, argv):
    d = os.path.join(work, name)
    os.mkdir(d)
    env = tty_env(d)
    env["PS1"] = "$ "
    return d, Session(argv, env, 24, 80, cwd=d, terminal=FakeTerminal("kitty"))


def running(s):
    """Starts the watch and waits for frames of the running watch."""
    s.send(ENTER)
    n = output(s).count(BEGIN)
    until(lambda: output(s).count(BEGIN) >= n + 3)


def ended(work, name, how):
    d, s = session(work, name, [TIKKO, "--tty", "laps.dat"])
    if not until(lambda: BEGIN in output(s)):
        fail("%s: no synchronized frame" % name)
    running(s)
    status = s.finish(F10 if how == "F10" else None)
    if status != 0:
        fail("%s: wait status %s, not 0" % (name, status))
    check_pairs(name, output(s))


def stopped(work):
    d, s = session(work, "ctrl-z", ["bash", "--norc", "--noprofile", "-i"])
    s.wait_output()
    s.send(("%s --tty laps.dat & echo $! > pid; fg\r" % TIKKO).encode())
    if not until(lambda: os.path.exists(os.path.join(d, "pid")) and BEGIN in output(s)):
        fail("ctrl-z: the program did not start under bash")
        s.finish(b"exit\r")
        return
    pid = int(open(os.path.join(d, "pid")).read())
    running(s)
    since = len(output(s))
    s.send(CTRL_Z)
    if not until(lambda: b"Stopped" in output(s)[since:]):
        fail("ctrl-z: the program did not stop")
    since = len(output(s))
    s.send(b"fg\r")
    if not until(lambda: output(s)[since:].count(BEGIN) >= 3):
        fail("ctrl-z: no frames after fg")
    s.send(F10)
    if not until(lambda: not os.path.exists("/proc/%d" % pid)):
        fail("ctrl-z: F10 did not end the program")
    s.finish(b"exit\r")
    check_pairs("ctrl-z", output(s))


def main():
    work = tempfile.mkdtemp(prefix="tikko_ttysync_")
    try:
        ended(work, "F10", "F10")
        ended(work, "SIGTERM", signal.SIGTERM)
        if shutil.which("bash"):
            stopped(work)
        else:
            print("SKIP: Ctrl-Z under a shell: no bash")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if FAILS:
        print("%d failed" % len(FAILS))
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
