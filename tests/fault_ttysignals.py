#!/usr/bin/env python3
"""Signals and Ctrl-Z in a terminal: tikko --tty in a pseudo-terminal (bench/ptyterm.py).

- SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM and a real-time signal end the program as SIGTERM
  does: exit status 0, the running lap recorded, the terminal put back (mouse reports and
  bracketed paste off, the cursor shown, the alternate screen left, the modes of before);
- SIGPIPE ends nothing: a split after it is still recorded;
- SIGTRAP and SIGSYS are crashes: the terminal is put back, the signal ends the program;
- Ctrl-Z and SIGTSTP, under an interactive bash: everything the program turned on goes off
  before it stops, and comes back with the whole screen at `fg`; the watch runs on;
- Ctrl-Z where no shell runs jobs (the program leads its own session) changes nothing.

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
from ptyterm import Screen, Session, tty_env  # noqa: E402
from ptychecks import FAILS, fail, run_cases, until  # noqa: E402

TIKKO = os.path.abspath(sys.argv[1])
ENTER, SPACE, F10, CTRL_Z = b"\r", b" ", b"\x1b[21~", b"\x1a"
MODES_OFF = (b"\x1b[?1000l", b"\x1b[?1006l", b"\x1b[?2004l")
MODES_ON = (b"\x1b[?1000h", b"\x1b[?1006h", b"\x1b[?2004h")
CURSOR_SHOWN, ALT_LEFT, ALT_ENTERED = b"\x1b[?25h", b"\x1b[?1049l", b"\x1b[?1049h"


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


def process_state(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return "gone"


def stops(work):
    """Ctrl-Z and SIGTSTP under an interactive bash, each then `fg`."""
    for how in ("Ctrl-Z", "SIGTSTP"):
        d = os.path.join(work, "stop-" + how)
        os.mkdir(d)
        env = tty_env(d)
        env["PS1"] = "$ "
        s = Session(["bash", "--norc", "--noprofile", "-i"], env, 24, 80, cwd=d)
        s.wait_output()
        s.send(("%s --tty --graphics text laps.dat & echo $! > pid; fg\r" % TIKKO).encode())
        if not until(lambda: os.path.exists(os.path.join(d, "pid")) and b"Tikko 1.3" in output(s)):
            fail("%s: the program did not start under bash" % how)
            s.finish(b"exit\r")
            continue
        pid = int(open(os.path.join(d, "pid")).read())
        t_start = time.monotonic()
        s.send(ENTER)
        time.sleep(0.3)
        since = len(output(s))
        if how == "Ctrl-Z":
            s.send(CTRL_Z)
        else:
            os.kill(pid, signal.SIGTSTP)
        if not until(lambda: process_state(pid) == "T"):
            fail("%s: the program did not stop (state %s)" % (how, process_state(pid)))
        until(lambda: b"Stopped" in output(s, since))
        out = output(s, since)
        if put_back(out):
            fail("%s: before the stop, %r were not sent" % (how, put_back(out)))
        stopped_s = 1.0
        time.sleep(stopped_s)
        since = len(output(s))
        s.send(b"fg\r")
        if not until(lambda: all(m in output(s, since) for m in MODES_ON + (ALT_ENTERED,))):
            fail("%s: after fg, modes and screen not back: %r" % (how, output(s, since)[:200]))
        # The whole screen again: from the fg on, a model of the terminal shows the
        # fields that do not change, not only the running digits.
        if not until(lambda: all(w in replay(s, since) for w in ("Tikko 1.3", "Total Time"))):
            fail("%s: after fg, the screen was not drawn whole" % how)
        s.send(F10)
        until(lambda: process_state(pid) == "gone")
        s.finish(b"exit\r")
        total = open(os.path.join(d, "laps.dat")).read()[12:23] if laps(d) else ""
        elapsed = time.monotonic() - t_start
        if laps(d) != 1 or not total:
            fail("%s: %d laps recorded, not 1" % (how, laps(d)))
        else:
            h, m, sec = total.strip().split(":")
            if float(sec) + 60 * int(m) < stopped_s or float(sec) + 60 * int(m) > elapsed + 0.1:
                fail("%s: the lap of %s s does not hold the %.1f s stopped" % (how, total, stopped_s))


def replay(s, since):
    """The text a model of the terminal shows, fed the output from `since` on."""
    screen = Screen(24, 80)
    screen.feed(output(s, since))
    return "\n".join("".join(r) for r in screen.cell)


def no_job_control(work):
    """The program leads its own session: no shell could continue it, so Ctrl-Z does
    nothing at all."""
    d, s = start(work, "no-job-control")
    s.send(ENTER)
    time.sleep(0.2)
    since = len(output(s))
    s.send(CTRL_Z + SPACE)
    if not until(lambda: laps(d) == 1):
        fail("Ctrl-Z without job control: the split after it was not recorded")
    if any(w in output(s, since) for w in (ALT_LEFT,) + MODES_OFF):
        fail("Ctrl-Z without job control: the terminal was put back")
    if s.finish(F10) != 0:
        fail("Ctrl-Z without job control: F10 did not end the program with 0")


def main():
    work = tempfile.mkdtemp(prefix="tikko_ttysignals_")
    try:
        ending_signals(work)
        sigpipe(work)
        crashes(work)
        if shutil.which("bash"):
            stops(work)
        else:
            print("SKIP: stops under a shell: no bash")
        no_job_control(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if FAILS:
        print("%d failed" % len(FAILS))
        return 1
    print("signals in a terminal passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
