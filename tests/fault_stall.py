#!/usr/bin/env python3
"""A terminal that does not take the program's output must not hold up its keys: tikko
--tty in a pseudo-terminal (bench/ptyterm.py) whose far end stops the output (tcflow
TCOOFF, as XOFF or Scroll Lock do), reads slowly (1,000 and 4,000 bytes a second) or
never reads, for each view: text, braille, kitty and sixel pictures (the fake terminal
answers as kitty or as xterm in VT340 mode).

In each case the watch runs, the terminal stalls, and the screen is drawn whole a few
times (SIGCONT) so that the system's buffers between the two are full at once; then three
splits and a stop are typed. Each must be recorded within 50 ms of the moment it was
typed, by the test's clock. Where the terminal takes output again, the screen must catch
up: once the output is quiet it must equal the whole screen drawn afresh. F10 or SIGTERM,
while the terminal still stalls, must end the program within a second (the program
allows itself a quarter of one), with all four laps in the lap file. And what waits for a
terminal that never reads must not grow: the braille view, the fastest, stalls for 8
seconds, in which frames kept in memory would add some 80 KB. Keys from `tikko --send`
are taken while the output is stopped too, each at a moment while its sender waited.

Usage: fault_stall.py TIKKO SOURCE_DIR [CASE...]
A case is VIEW/FAULT (text/stopped), a VIEW for its four faults, send or memory; the test
suite runs each view, send and memory as a test of its own, side by side.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(sys.argv[2], "bench"))
from ptyterm import FakeTerminal, PixelScreen, Screen, Session, tty_env  # noqa: E402

TIKKO = os.path.abspath(sys.argv[1])
ENTER, SPACE, F10 = b"\r", b" ", b"\x1b[21~"
SPLITS_S = (1.0, 1.5, 2.0, 2.3)     # after the start: three splits, then Enter stops
WITHIN_MS = 50
END_WITHIN_S = 1.0
FAILS = []

VIEWS = {
    "text": dict(args=["--graphics", "text"], rows=26, cols=82, terminal=None),
    "braille": dict(args=["--graphics", "braille"], rows=50, cols=320, terminal=None),
    "kitty": dict(args=[], rows=24, cols=80, terminal="kitty"),
    "sixel": dict(args=[], rows=24, cols=80, terminal="xterm-vt340"),
}
FAULTS = ("stopped", "slow 1000", "slow 4000", "never")


def fail(what):
    print("FAIL: " + what, flush=True)
    FAILS.append(what)


# What the system holds between a program and a terminal that does not read: about 10 to
# 20 KB for a pseudo-terminal on Linux, depending on the sizes of the writes; its memory
# for the data is limited to 64 KB.
PTY_BUFFER_MAX = 64 * 1024 + 4096


def fill(r):
    """Draws the screen whole (SIGCONT) until the buffers between must be full."""
    for _ in range(min(40, PTY_BUFFER_MAX // max(1, r.first_frame) + 2)):
        os.kill(r.s.pid, signal.SIGCONT)
        time.sleep(0.02)


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def until(check, timeout_s):
    end = time.monotonic() + timeout_s
    while time.monotonic() < end:
        if check():
            return True
        time.sleep(0.01)
    return check()


class Run:
    def __init__(self, work, name, view):
        v = VIEWS[view]
        self.name = name
        self.dir = os.path.join(work, name.replace("/", "-").replace(" ", "-"))
        os.mkdir(self.dir)
        self.fake = FakeTerminal(v["terminal"]) if v["terminal"] else None
        self.s = Session([TIKKO, "--tty"] + v["args"] + ["laps.dat"], tty_env(self.dir),
                         v["rows"], v["cols"], cwd=self.dir, terminal=self.fake)
        self.screen = PixelScreen(v["rows"], v["cols"], *self.fake.profile["cell"]) \
            if self.fake else Screen(v["rows"], v["cols"])
        if not self.s.wait_output(quiet_s=0.3, timeout_s=20):
            fail("%s: no screen at the start" % name)
        self.first_frame = sum(len(b) for _, b in list(self.s.chunks))

    def shown(self):
        """What the model of the terminal shows: its characters, and its pixels."""
        self.s.follow(self.screen)
        cells = ["".join(r) for r in self.screen.cell]
        if isinstance(self.screen, PixelScreen):
            return cells, self.screen.composite()
        return cells, None

    def laps(self):
        try:
            with open(os.path.join(self.dir, "laps.dat"), newline="") as f:
                return [line for line in f.read().split("\r\n") if line]
        except OSError:
            return []

    def end(self, how, what):
        """Ends the program with F10 or SIGTERM; False when it did not end in time."""
        t = time.monotonic()
        if how == "F10":
            self.s.send(F10)
        else:
            os.kill(self.s.pid, signal.SIGTERM)
        ended = until(lambda: not self.s.alive(), END_WITHIN_S)
        took = time.monotonic() - t
        if not ended:
            fail("%s: %s %s did not end the program within %.1f s" % (
                self.name, how, what, END_WITHIN_S))
        return ended, took


def hundredths(text):
    h, m, s = text.strip().split(":")
    return (int(h) * 3600 + int(m) * 60) * 100 + round(float(s) * 100)


# The top line's clock, in terminal rows (the text, the braille) or pixel rows: when the
# minute turns between two looks at the screen, that line may differ. The program draws
# it up to half a second late on a still screen (its idle wait).
TOP_LINE = {"text": 1, "braille": 3, "kitty": 10, "sixel": 10}


def without_top_line(shown, fresh, rows):
    """`shown` with the LCD's top line (found in `fresh`, where the LCD begins) left out."""
    cells, pixels = shown
    if pixels is None:
        top = next((y for y, row in enumerate(fresh[0]) if row.strip()), 0)
        return cells[:top] + cells[top + rows:], None
    top = next((y for y, row in enumerate(fresh[1]) if any(v != -1 for v in row)), 0)
    return cells, pixels[:top] + pixels[top + rows:]


def catch_up(r, resumed_ns, what):
    """Once the output is quiet after the terminal took it again, the screen must be the
    whole screen drawn afresh (a SIGCONT draws it so)."""
    if not r.s.wait_output(after=resumed_ns, quiet_s=0.4, timeout_s=20):
        fail("%s: no output, or no quiet, after %s" % (r.name, what))
        return
    minute = time.localtime(time.time() - 1.0).tm_min
    caught = r.shown()
    t = time.monotonic_ns()
    os.kill(r.s.pid, signal.SIGCONT)
    if not r.s.wait_output(after=t, quiet_s=0.4, timeout_s=20):
        fail("%s: no fresh screen after %s" % (r.name, what))
        return
    fresh = r.shown()
    if time.localtime().tm_min != minute:
        rows = TOP_LINE[r.name.split("/")[0]]
        caught, fresh = without_top_line(caught, fresh, rows), without_top_line(fresh, fresh, rows)
    if caught[0] != fresh[0]:
        row = next(y for y in range(len(fresh[0])) if caught[0][y] != fresh[0][y])
        col = next(x for x in range(len(fresh[0][row])) if caught[0][row][x] != fresh[0][row][x])
        fail("%s: after %s, cell %d,%d shows %r, drawn afresh %r" % (
            r.name, what, col, row, caught[0][row][col:col + 12], fresh[0][row][col:col + 12]))
    elif caught[1] != fresh[1]:
        y = next(y for y in range(len(fresh[1])) if caught[1][y] != fresh[1][y])
        x = next(x for x in range(len(fresh[1][y])) if caught[1][y][x] != fresh[1][y][x])
        fail("%s: after %s, pixel %d,%d is %x, drawn afresh %x" % (
            r.name, what, x, y, caught[1][y][x], fresh[1][y][x]))


def stall_case(work, view, fault):
    name = "%s/%s" % (view, fault)
    r = Run(work, name, view)
    s = r.s
    t0 = s.send(ENTER)
    time.sleep(0.3)
    if fault == "stopped":
        s.stop_output()
    elif fault == "never":
        s.stop_reading()
    else:
        s.read_slowly(int(fault.split()[1]))
    fill(r)
    typed = []
    for at in SPLITS_S:
        delay = t0 / 1e9 + at - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        typed.append(s.send(SPACE if at != SPLITS_S[-1] else ENTER))
    # The stop, the last key, is read: its lap is in the file.
    until(lambda: len(r.laps()) >= len(SPLITS_S), 3)

    if fault == "never":
        ended, took = r.end("SIGTERM", "with the terminal never reading")
    else:
        resumed = time.monotonic_ns()
        if fault == "stopped":
            s.start_output()
        else:
            s.read_slowly(None)
        catch_up(r, resumed, "the terminal took output again")
        # Stalled once more, and full at once, for the end.
        if fault == "stopped":
            s.stop_output()
        else:
            s.read_slowly(int(fault.split()[1]))
        fill(r)
        ended, took = r.end("F10", "with the output %s" % fault)
        if fault == "stopped":
            s.start_output()
    s.finish()

    laps = r.laps()
    if len(laps) != len(SPLITS_S):
        fail("%s: %d laps in the lap file, not %d: %s" % (name, len(laps), len(SPLITS_S), laps))
    errors = []
    for line, t in zip(laps, typed):
        err_ms = hundredths(line[12:23]) * 10 - (t - t0) / 1e6
        errors.append(err_ms)
        if abs(err_ms) > WITHIN_MS:
            fail("%s: a key typed %.2f s after the start was recorded at %s" % (
                name, (t - t0) / 1e9, line[12:23].strip()))
    print("%s: key errors %s ms, end %.2f s" % (
        name, " ".join("%+.0f" % e for e in errors), took), flush=True)


def memory_case(work):
    """The braille view, running, with a terminal that never reads, for 8 seconds."""
    r = Run(work, "memory", "braille")
    s = r.s
    s.send(ENTER)
    time.sleep(0.3)
    s.stop_reading()
    fill(r)
    time.sleep(1.0)
    with open("/proc/%d/maps" % s.pid) as f:
        sanitized = "libasan" in f.read()
    before = rss_kb(s.pid)
    time.sleep(8.0)
    after = rss_kb(s.pid)
    ended, took = r.end("SIGTERM", "after 9 s of a terminal that never reads")
    s.finish()
    print("memory: VmRSS %d kB, %d kB 8 s later" % (before, after), flush=True)
    if sanitized:
        print("SKIP: memory: AddressSanitizer keeps freed memory in quarantine", flush=True)
    elif after - before > 40:
        fail("memory: VmRSS grew by %d kB in 8 s of a stall" % (after - before))


def send_case(work):
    """The text view with its output stopped; splits from another program, tikko --send."""
    r = Run(work, "send", "text")
    s = r.s
    t0 = s.send(ENTER)
    time.sleep(0.3)
    s.stop_output()
    fill(r)
    sent = []
    for k in range(3):
        time.sleep(0.3)
        began = time.monotonic_ns()
        done = subprocess.run([TIKKO, "--send", "Space", "laps.dat"], cwd=r.dir,
                              capture_output=True, timeout=20)
        sent.append((began, time.monotonic_ns()))
        if done.returncode != 0:
            fail("send: tikko --send gave %d: %s" % (done.returncode, done.stderr))
    r.end("SIGTERM", "with the output stopped, after --send")
    s.start_output()
    s.finish()
    laps = r.laps()
    if len(laps) != 4:
        fail("send: %d laps, not 3 sent and the final one" % len(laps))
    # The sender waits for the program's word that it took the key: the split's moment
    # lies between the sender's start and its end (give or take the hundredth).
    for line, (began, ended) in zip(laps, sent):
        at_ms = hundredths(line[12:23]) * 10
        lo, hi = (began - t0) / 1e6 - 10, (ended - t0) / 1e6 + 10
        print("send: split at %d ms, sent from %.0f to %.0f ms" % (at_ms, lo + 10, hi - 10),
              flush=True)
        if not lo <= at_ms <= hi:
            fail("send: a split sent from %.0f to %.0f ms was recorded at %d ms" % (
                lo + 10, hi - 10, at_ms))


def main():
    wanted = sys.argv[3:]
    known = set(VIEWS) | {"send", "memory"} | {"%s/%s" % (v, f) for v in VIEWS for f in FAULTS}
    unknown = [w for w in wanted if w not in known]
    if unknown:
        print("FAIL: no such case: %s" % " ".join(unknown))
        return 2
    work = tempfile.mkdtemp(prefix="tikko_stall_")
    try:
        for view in VIEWS:
            for fault in FAULTS:
                if not wanted or view in wanted or "%s/%s" % (view, fault) in wanted:
                    stall_case(work, view, fault)
        if not wanted or "send" in wanted:
            send_case(work)
        if not wanted or "memory" in wanted:
            memory_case(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if FAILS:
        print("%d failed" % len(FAILS))
        return 1
    print("stalled terminals passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
