#!/usr/bin/env python3
"""The terminal's pixels: tikko --tty in a pseudo-terminal whose far end answers the queries
as kitty, xterm in VT340 mode, Konsole, mlterm or foot did (tests/terminal_fakes.py, on
bench/ptyterm.py's FakeTerminal), its output drawn by a model that decodes the sixel images
and kitty graphics as that terminal shows them (PixelScreen), against the headless front
end's snapshots of the same moments, pixel for pixel below the top line.

Usage: terminal_pixels.py TIKKO SOURCE_DIR
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(sys.argv[2], "bench"))
sys.path.insert(0, os.path.join(sys.argv[2], "tests"))
from ptyterm import (Session, braille_rows, lcd_from_pixels, read_pbm,  # noqa: E402
                     tty_env)
from terminal_fakes import PROFILES, FakeTerminal, PixelScreen  # noqa: E402

TIKKO = os.path.abspath(sys.argv[1])
F1, F3, F7, F10, ENTER, SPACE = b"\x1bOP", b"\x1bOR", b"\x1b[18~", b"\x1b[21~", b"\r", b" "
INK, BACK = 0x1C241C, 0x9EAD8E
# The same colours in sixel's whole percent.
INK_PCT, BACK_PCT = 11 << 16 | 14 << 8 | 11, 62 << 16 | 68 << 8 | 56
FIXTURE_LAPS = 8
FAILS = []


def fail(what):
    print("FAIL: " + what)
    FAILS.append(what)


def place(cols, rows, cw, ch, limit=None):
    """Where the program puts the LCD: the largest whole scale above the bottom line,
    centred, whose picture (from the corner of the cell it starts in) is no larger than the
    terminal takes; None where it does not fit."""
    width, height = cols * cw, (rows - 1) * ch
    for scale in range(min(width // 640, height // 200), 0, -1):
        x0, y0 = (width - 640 * scale) // 2, (height - 200 * scale) // 2
        if not limit or (x0 % cw + 640 * scale <= limit[0] and
                         y0 % ch + 200 * scale <= limit[1]):
            return x0, y0, scale
    return None


def snapshots(work, steps):
    lines = ["clock 2026-01-01 12:00:00.00"]
    for keys, name in steps:
        lines += ["key " + k for k in keys] + ["snap %s/%s.pbm" % (work, name)]
    script = os.path.join(work, "snaps.script")
    with open(script, "w") as f:
        f.write("\n".join(lines) + "\n")
    subprocess.run([TIKKO, "--script", script, "laps.dat"], cwd=work, env=tty_env(work),
                   check=True, stdout=subprocess.DEVNULL)
    return {name: read_pbm("%s/%s.pbm" % (work, name)) for _, name in steps}


def bits(raster):
    return [[bool(raster[y * 80 + x // 8] & (0x80 >> (x % 8))) for x in range(640)]
            for y in range(200)]


class Run:
    """One program in a fake terminal, with a model that follows its output."""

    def __init__(self, work, name, terminal, rows=24, cols=80, args=(), env=None, **fake):
        self.name = name
        self.dir = os.path.join(work, name)
        os.mkdir(self.dir)
        shutil.copy(os.path.join(work, "laps.dat"), self.dir)
        self.fake = FakeTerminal(terminal, **fake)
        e = tty_env(self.dir)
        e.update(env or {})
        self.s = Session([TIKKO, "--tty"] + list(args) + ["laps.dat"], e, rows, cols,
                         cwd=self.dir, terminal=self.fake)
        self.screen = PixelScreen(rows, cols, *self.fake.profile["cell"], terminal)
        self.rows, self.cols = rows, cols
        self.cell = self.fake.profile["cell"]
        self.limit = PROFILES[terminal].get("graphics") if terminal == "xterm-vt340" else None

    def settle(self, t=None, what="output"):
        if not self.s.wait_output(after=t, quiet_s=0.3, timeout_s=15):
            fail("%s: %s: no output, or it did not stop" % (self.name, what))
        self.s.follow(self.screen)
        for e in self.screen.errors:
            fail("%s: the model could not read: %s" % (self.name, e))
        self.screen.errors.clear()

    def key(self, k, what):
        self.settle(self.s.send(k), what)

    def resize(self, rows, cols, cell=None):
        t = time.monotonic_ns()
        self.s.resize(rows, cols, cell)
        self.rows, self.cols = rows, cols
        self.cell = cell or self.cell
        self.settle(t, "resize to %d x %d" % (cols, rows))

    def lcd(self):
        """The LCD's pixels where the program must have put them, None when it does not
        fit."""
        p = place(self.cols, self.rows, *self.cell, self.limit)
        if p is None:
            return None
        x0, y0, scale = p
        return lcd_from_pixels(self.screen.composite(), x0, y0, scale)

    def until(self, problem):
        """Polls `problem` (None when what is expected is on the screen) as the output goes
        on, for up to 15 seconds; a loaded machine may pause in the middle of a frame for
        longer than `settle`'s quiet. Fails with the last problem found."""
        deadline = time.monotonic() + 15
        while True:
            why = problem()
            if why is None:
                return
            if time.monotonic() > deadline:
                fail("%s: %s" % (self.name, why))
                return
            time.sleep(0.1)
            self.s.follow(self.screen)

    def expect_picture(self, what, want, colours, first_row=10):
        ink, back = colours

        def problem():
            got = self.lcd()
            if got is None:
                return "%s: the LCD does not fit" % what
            # Above first_row (the top line's date and time) only the colours must agree.
            for y in range(200):
                for x in range(640):
                    v = got[y][x]
                    if v not in (ink, back) or (y >= first_row and (v == ink) != want[y][x]):
                        return "%s: LCD pixel %d,%d is %s, want %s" % (
                            what, x, y, "mixed" if v is None else "%06x" % v,
                            "ink or background" if y < first_row else
                            "ink" if want[y][x] else "background")
            return None
        self.until(problem)

    def expect_outside_blank(self, what):
        """Nothing painted outside the LCD."""
        def problem():
            x0, y0, scale = place(self.cols, self.rows, *self.cell, self.limit)
            for y, row in enumerate(self.screen.composite()):
                for x, v in enumerate(row):
                    inside = x0 <= x < x0 + 640 * scale and y0 <= y < y0 + 200 * scale
                    if v != -1 and not inside:
                        return "%s: pixel %d,%d painted outside the LCD" % (what, x, y)
            return None
        self.until(problem)

    def expect_no_pixels(self, what):
        self.until(lambda: "%s: a picture is left on the screen" % what
                   if any(v != -1 for row in self.screen.composite() for v in row) else None)

    def text(self):
        return "\n".join("".join(r) for r in self.screen.cell)

    def finish(self, how, lines):
        if how in ("F10", "Ctrl-C"):
            status = self.s.finish(F10 if how == "F10" else b"\x03")
        else:
            os.kill(self.s.pid, how)
            status = self.s.finish()
        self.s.follow(self.screen)
        if status != 0:
            fail("%s: ended with wait status %s, not 0" % (self.name, status))
        self.expect_no_pixels("after the end")
        data = open(os.path.join(self.dir, "laps.dat"), "rb").read()
        if data.count(b"\r\n") != FIXTURE_LAPS + lines:
            fail("%s: the lap file has %d new lines, not %d" % (
                self.name, data.count(b"\r\n") - FIXTURE_LAPS, lines))


def lap_file(path, laps):
    with open(path, "w", newline="") as f:
        total = 0
        for k in range(1, laps + 1):
            lap = 3000 + 137 * k
            total += lap
            f.write("%2d:%02d:%02d.%02d %2d:%02d:%02d.%02d\r\n" % (
                lap // 360000, lap // 6000 % 60, lap // 100 % 60, lap % 100,
                total // 360000, total // 6000 % 60, total // 100 % 60, total % 100))


def frames_against_fresh(r, colours, what):
    """A run, a split and a stop change the picture frame by frame; drawn afresh after a
    resize that keeps the scale, it must come out the same."""
    r.s.send(ENTER)
    time.sleep(1.2)
    r.s.send(SPACE)
    time.sleep(0.6)
    r.key(ENTER, "stop")
    framed = r.lcd()
    r.resize(r.rows + 1, r.cols + 1)
    fresh = r.lcd()
    if framed is None or fresh is None:
        fail("%s: %s: no picture" % (r.name, what))
        return
    # Below the top line, whose clock may turn meanwhile.
    for y in range(10, 200):
        if framed[y] != fresh[y]:
            x = next(i for i in range(640) if framed[y][i] != fresh[y][i])
            fail("%s: %s: frames and a fresh picture differ at %d,%d" % (r.name, what, x, y))
            return
    if any(v not in colours for row in fresh for v in row):
        fail("%s: %s: colours other than the LCD's" % (r.name, what))


def main():
    work = tempfile.mkdtemp(prefix="tikko_pixels_")
    try:
        lap_file(os.path.join(work, "laps.dat"), FIXTURE_LAPS)
        snaps = snapshots(work, [([], "start"), (["F7"], "history"), (["F7"], "closed"),
                                 (["F1"], "about"), (["x"], "about-closed")])
        want = {k: bits(v) for k, v in snaps.items()}

        # Each terminal at 80 x 24: the whole LCD at scale 1, in its way of drawing: kitty
        # edited in place, Konsole's kitty pictures whole (it ignores the edits), sixel
        # changes alone in xterm, whole cells in foot and mlterm, whose colours come in
        # bytes, exact; sixel chosen in Konsole, whose pictures start with a colour chosen.
        terminals = (("kitty", "kitty", (INK, BACK), ()),
                     ("xterm-vt340", "xterm-vt340", (INK_PCT, BACK_PCT), ()),
                     ("konsole", "konsole", (INK, BACK), ()),
                     ("konsole-sixel", "konsole", (INK_PCT, BACK_PCT), ("--graphics", "sixel")),
                     ("mlterm", "mlterm", (INK, BACK), ()),
                     ("foot", "foot", (INK_PCT, BACK_PCT), ()))
        for label, terminal, colours, args in terminals:
            r = Run(work, label, terminal, args=args)
            r.settle(None, "start")
            r.expect_picture("start", want["start"], colours)
            r.expect_outside_blank("start")
            # Synchronized output where the terminal reports it, not elsewhere.
            synced = b"\x1b[?2026h" in b"".join(b for _, b in r.s.chunks)
            if synced != (PROFILES[terminal]["sync"] == 2):
                fail("%s: synchronized output %s" % (label, "sent" if synced else "missing"))
            for key, name in ((F7, "history"), (F7, "closed"), (F1, "about"),
                              (b"x", "about-closed")):
                r.key(key, name)
                r.expect_picture(name, want[name], colours)
            frames_against_fresh(r, colours, "running")
            # Twice the cells: the LCD at scale 2, the same picture; in xterm, whose largest
            # picture is 1000 x 1000, still at scale 1.
            before = r.lcd()[10:]
            r.resize(50, 160)
            p = place(160, 50, *r.cell, r.limit)
            if p[2] != (1 if r.limit else 2) or r.lcd()[10:] != before:
                fail("%s: not the same picture at scale %d" % (label, p[2]))
            r.expect_outside_blank("scale %d" % p[2])
            # Smaller cells (a zoomed-out font): 170 x 30 cells of 3 x 7 pixels hold no
            # LCD in pixels: the text rendition, centred, the picture gone.
            r.resize(30, 170, (3, 7))
            r.expect_no_pixels("text at 170 x 30")
            if r.screen.text(2 + 2, 45 + 31, 45 + 48) != "TT after last lap":
                fail("%s: no text rendition after the resize" % label)
            r.resize(24, 80, r.fake.profile["cell"])
            if r.lcd()[10:] != before:
                fail("%s: the picture did not come back at 80 x 24" % label)
            r.finish("F10" if terminal != "xterm-vt340" else "Ctrl-C", 2)
            print("%s: done" % label)

        # xterm in its default VT420 mode draws no sixel: at 80 x 24 the text rendition.
        r = Run(work, "vt420", "xterm")
        r.settle(None, "start")
        r.expect_no_pixels("VT420")
        if "TT after last lap" not in r.text():
            fail("vt420: no text rendition")
        r.finish("F10", 0)

        # Answers that come late (after the round's deadline): the text rendition first,
        # then the picture; a key typed during the round arrives.
        r = Run(work, "late", "kitty", args=["--record", "rec.txt"], delay_s=0.5)
        time.sleep(0.05)
        r.s.send(F1)
        r.settle(None, "late start")
        time.sleep(0.8)
        r.settle(None, "late answers")
        if r.lcd() is None:
            fail("late: no picture after the late answers")
        r.key(F1, "F1 closes the About window")
        r.expect_picture("after late answers", want["start"], (INK, BACK))
        r.finish("F10", 0)
        keys = [l.split()[1] for l in open(os.path.join(r.dir, "rec.txt")) if l.startswith("key")]
        if keys != ["F1", "F1", "F10"]:
            fail("late: the keys read were %s, not F1 F1 F10" % keys)

        # A terminal that refuses frame edits gets whole pictures, still exact.
        r = Run(work, "refuses", "kitty", refuse_edits=True)
        r.settle(None, "start")
        frames_against_fresh(r, (INK, BACK), "edits refused")
        r.finish("F10", 2)

        # One that refuses the pictures too: the braille takes over, nothing is left.
        r = Run(work, "refuses all", "kitty", rows=55, cols=330, refuse_pictures=True)
        r.settle(None, "start")
        r.key(F7, "F7")
        r.key(F7, "F7 again")
        r.expect_no_pixels("all refused")
        if r.screen.text(5, 5, 325) != braille_rows(snaps["closed"])[3]:
            fail("refuses all: no braille after the pictures were refused")
        r.finish("F10", 0)

        # NO_COLOR: black on white. The user's choice: braille in a kitty.
        r = Run(work, "nocolor", "kitty", env={"NO_COLOR": "1"})
        r.settle(None, "start")
        r.expect_picture("NO_COLOR", want["start"], (0x000000, 0xFFFFFF))
        r.finish(signal.SIGTERM, 0)
        r = Run(work, "chosen", "kitty", rows=55, cols=330, args=["--graphics", "braille"])
        r.settle(None, "start")
        r.expect_no_pixels("--graphics braille")
        if r.screen.text(5, 5, 325) != braille_rows(snaps["start"])[3]:
            fail("chosen: --graphics braille did not show the braille")
        r.finish(signal.SIGHUP, 0)
        r = Run(work, "env", "xterm-vt340", env={"TIKKO_GRAPHICS": "kitty"})
        r.settle(None, "start")
        r.expect_picture("TIKKO_GRAPHICS=kitty", want["start"], (INK, BACK))
        if not r.screen.images:
            fail("env: TIKKO_GRAPHICS=kitty drew no kitty image")
        r.finish(signal.SIGTERM, 0)

        # A crash: the handler's text takes the image away too.
        r = Run(work, "crash", "kitty")
        r.settle(None, "start")
        os.kill(r.s.pid, signal.SIGSEGV)
        r.s.finish()
        r.s.follow(r.screen)
        r.expect_no_pixels("after a crash")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if FAILS:
        print("%d failed" % len(FAILS))
        return 1
    print("terminal pixels test passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
