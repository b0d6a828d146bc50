#!/usr/bin/env python3
"""Keys typed while the terminal front end starts: every one is taken, in order, and timed
when it is read. tikko LAPFILE in a pseudo-terminal, the laps read back from the lap file.

- keys typed before the program starts (they wait in the pty);
- keys typed during the round of queries, which the terminal never answers: the watch
  starts when F3 is read, not when the round gives up (the lap after it is as long as the
  time between the keys);
- F3 in the same write as the last answer of the round, and right after the round;
- F3 at moments spread over the first third of a second, in a pty that is never read (a
  terminal busy at start), in the text rendition and with the round.

Usage: ttystart.py TIKKO SOURCE_DIR
"""
import fcntl
import os
import pty
import struct
import subprocess
import sys
import termios
import threading
import time
from ptychecks import FAILS, fail, run_cases, until  # noqa: E402

TIKKO = os.path.abspath(sys.argv[1])
F3, F10, SPACE = b"\x1bOR", b"\x1b[21~", b" "
QUERIES_SENT = b"\x1b[c"          # the round's last query
ROUND_OVER = b"\x1b[?1000h"       # the input modes go on when the round ends
DEVICE_ATTRIBUTES = b"\x1b[?62;22c"


class Run:
    """tikko ARGS laps.dat on a fresh pty of 80 x 24; `typed` is in the pty before it
    starts. With `read`, a thread reads all it writes; without, nothing is ever read."""

    def __init__(self, work, name, args, typed=b"", read=True):
        self.name = name
        self.dir = os.path.join(work, name)
        os.mkdir(self.dir)
        self.master, slave = pty.openpty()
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
        if typed:
            os.write(self.master, typed)
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("LC_") and k not in ("TMUX", "STY", "TIKKO_GRAPHICS",
                                                         "KITTY_WINDOW_ID", "COLUMNS", "LINES")}
        env.update(TERM="xterm-256color", LANG="C.UTF-8", HOME=self.dir)

        def controlling():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.t_spawn = time.monotonic()
        self.p = subprocess.Popen([TIKKO] + args + ["laps.dat"], stdin=slave, stdout=slave,
                                  stderr=slave, cwd=self.dir, env=env,
                                  preexec_fn=controlling)
        os.close(slave)
        self.out = b""
        self.closing = False
        self.reader = None
        if read:
            self.reader = threading.Thread(target=self._read, daemon=True)
            self.reader.start()

    def _read(self):
        while not self.closing:
            try:
                b = os.read(self.master, 65536)
            except OSError:
                return
            if not b:
                return
            self.out += b

    def send(self, data):
        t = time.monotonic()
        os.write(self.master, data)
        return t

    def shows(self, what):
        return what in self.out

    def laps(self):
        """The lap times of the lap file, in seconds."""
        try:
            with open(os.path.join(self.dir, "laps.dat"), "rb") as f:
                lines = f.read().split(b"\r\n")[:-1]
        except OSError:
            return []
        times = []
        for line in lines:
            h, m, s = line.split()[0].split(b":")
            times.append(int(h) * 3600 + int(m) * 60 + float(s))
        return times

    def finish(self):
        """F10 once the split is in the lap file; then the exit: two laps, status 0."""
        if not until(lambda: len(self.laps()) >= 1):
            fail("%s: no lap after F3 and Space (lap file: %s)" % (self.name, self.laps()))
        self.send(F10)
        try:
            status = self.p.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.p.kill()
            status = self.p.wait()
        self.closing = True
        os.close(self.master)
        if self.reader:
            self.reader.join(5)
        if status != 0:
            fail("%s: exit status %s" % (self.name, status))
        if len(self.laps()) != 2:
            fail("%s: %d laps in the lap file, not 2" % (self.name, len(self.laps())))
        return self.laps()


def typed_before(work):
    """F3 and Space wait in the pty before the program runs: taken, in that order."""
    for name, args in (("before-text", ["--graphics", "text"]), ("before-round", [])):
        Run(work, name, args, typed=F3 + SPACE).finish()


def during_round(work):
    """F3 typed as the queries come, the terminal never answering; Space once the round
    gave up. The watch started when F3 came, so the lap is the time between the keys."""
    r = Run(work, "during", [])
    if not until(lambda: r.shows(QUERIES_SENT)):
        fail("during: no queries")
    t_f3 = r.send(F3)
    if not until(lambda: r.shows(ROUND_OVER)):
        fail("during: the round did not end")
    t_space = r.send(SPACE)
    laps = r.finish()
    gap = t_space - t_f3
    if laps and laps[0] < gap - 0.1:
        fail("during: the lap is %.2f s for keys %.2f s apart: F3 was timed late" %
             (laps[0], gap))


def with_answer(work):
    """F3 in the same write as the round's last answer; Space after the first frame."""
    r = Run(work, "answer", [])
    if not until(lambda: r.shows(QUERIES_SENT)):
        fail("answer: no queries")
    r.send(DEVICE_ATTRIBUTES + F3)
    if not until(lambda: r.shows(ROUND_OVER)):
        fail("answer: the round did not end")
    r.send(SPACE)
    r.finish()


def after_round(work):
    """F3 and Space right after the round gave up."""
    r = Run(work, "after", [])
    if not until(lambda: r.shows(ROUND_OVER)):
        fail("after: the round did not end")
    r.send(F3)
    r.send(SPACE)
    r.finish()


def spread_unread(work):
    """F3 at moments spread over the first third of a second after the spawn, Space just
    after it, in a pty that is never read."""
    for k in range(12):
        args = ["--graphics", "text"] if k % 2 else []
        r = Run(work, "spread%d" % k, args, read=False)
        time.sleep(max(0.0, r.t_spawn + 0.03 * k - time.monotonic()))
        r.send(F3)
        r.send(SPACE)
        r.finish()


def main():
    return run_cases("tikko_ttystart_",
                     (typed_before, during_round, with_answer, after_round, spread_unread))


if __name__ == "__main__":
    sys.exit(main())
