#!/usr/bin/env python3
"""The terminal's picture, cell for cell: tikko --tty in a pseudo-terminal, its output read
back through a model of the terminal, against the headless front end's snapshots of the
same moments (below the top line, which holds the date and time).

Usage: terminal_picture.py TIKKO SOURCE_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(sys.argv[2], "bench"))
from ptyterm import Session, braille_rows, read_pbm, tty_env  # noqa: E402

TIKKO = os.path.abspath(sys.argv[1])
F7, F10, ENTER, SPACE = b"\x1b[18~", b"\x1b[21~", b"\r", b" "
FAILS = []


def fail(what):
    print("FAIL: " + what)
    FAILS.append(what)


def lap_file(path, laps):
    with open(path, "w", newline="") as f:
        total = 0
        for k in range(1, laps + 1):
            lap = 3000 + 137 * k
            total += lap
            f.write("%s %s\r\n" % (text(lap), text(total)))


def text(v):
    return "%2d:%02d:%02d.%02d" % (v // 360000, v // 6000 % 60, v // 100 % 60, v % 100)


def snapshots(work, lapfile, steps):
    """Pictures of the headless run: `steps` is a list of (keys before, name)."""
    lines = ["clock 2026-01-01 12:00:00.00"]
    for keys, name in steps:
        lines += ["key " + k for k in keys] + ["snap %s/%s.pbm" % (work, name)]
    script = os.path.join(work, "snaps.script")
    with open(script, "w") as f:
        f.write("\n".join(lines) + "\n")
    subprocess.run([TIKKO, "--script", script, lapfile], cwd=work, env=tty_env(work),
                   check=True, stdout=subprocess.DEVNULL)
    return {name: read_pbm("%s/%s.pbm" % (work, name)) for _, name in steps}


def lcd(screen, rows, cols, first=0):
    """The LCD's character rows from `first` on, centred in the model's screen."""
    top, left = (screen.rows - rows) // 2, (screen.cols - cols) // 2
    return [screen.text(top + r, left, left + cols) for r in range(first, rows)]


def compare(what, got, want):
    for r, (g, w) in enumerate(zip(got, want)):
        if g != w:
            c = next(i for i in range(len(w)) if i >= len(g) or g[i] != w[i])
            fail("%s: row %d differs from column %d: %r, want %r" %
                 (what, r, c, g[c:c + 8], w[c:c + 8]))
            return False
    return True


def main():
    work = tempfile.mkdtemp(prefix="tikko_picture_")
    try:
        # The same name in two directories: the start shows the lap file's name.
        for d in ("script", "tty"):
            os.mkdir(os.path.join(work, d))
            lap_file(os.path.join(work, d, "laps.dat"), 8)
        snaps = snapshots(os.path.join(work, "script"), "laps.dat",
                          [([], "start"), (["F7"], "history"), (["F7"], "closed")])

        s = Session([TIKKO, "--tty", "laps.dat"], tty_env(work), 55, 330,
                    cwd=os.path.join(work, "tty"))

        def settle(t, what):
            if not s.wait_output(after=t):
                fail("%s: no output, or it did not stop" % what)

        def full(name):
            return braille_rows(snaps[name])[3:]

        settle(None, "start")
        compare("start at full size", lcd(s.replay(), 50, 320, 3), full("start"))
        settle(s.send(F7), "F7")
        compare("history window", lcd(s.replay(), 50, 320, 3), full("history"))
        settle(s.send(F7), "F7 again")
        compare("history closed", lcd(s.replay(), 50, 320, 3), full("closed"))

        # Below full size the text rendition, centred; half size only when chosen.
        t = time.monotonic_ns()
        s.resize(30, 170)
        settle(t, "resize to 170 x 30")
        shown = s.replay()
        if shown.text(2 + 2, 45 + 31, 45 + 48) != "TT after last lap" or any(
                0x2800 <= ord(ch) <= 0x28FF for row in shown.cell for ch in row):
            fail("170 x 30: not the text rendition")
        t = time.monotonic_ns()
        s.resize(20, 100)
        settle(t, "resize to 100 x 20")
        shown = "\n".join("".join(row) for row in s.replay().cell)
        if "80 x 22" not in shown or any(0x2800 <= ord(ch) <= 0x28FF for ch in shown):
            fail("100 x 20: not the size message alone")
        t = time.monotonic_ns()
        s.resize(55, 330)
        settle(t, "resize back to 330 x 55")
        compare("full size again", lcd(s.replay(), 50, 320, 3), full("closed"))

        # A run, a split and a stop change the picture frame by frame; drawn afresh after a
        # resize, it must come out the same.
        s.send(ENTER)
        time.sleep(1.2)
        s.send(SPACE)
        time.sleep(0.6)
        settle(s.send(ENTER), "stop")
        changed = lcd(s.replay(), 50, 320)
        t = time.monotonic_ns()
        s.resize(56, 331)
        settle(t, "resize to 331 x 56")
        compare("frames against a fresh picture", changed, lcd(s.replay(), 50, 320))

        status = s.finish(F10)
        if status != 0:
            fail("F10: wait status %s, not 0" % status)

        # Half size, chosen: the braille of the same screens, a dot for each 2 x 2 pixels.
        os.mkdir(os.path.join(work, "half"))
        lap_file(os.path.join(work, "half", "laps.dat"), 8)
        h = Session([TIKKO, "--tty", "--graphics", "braille", "laps.dat"], tty_env(work), 30,
                    170, cwd=os.path.join(work, "half"))
        if not h.wait_output():
            fail("half size: no output, or it did not stop")
        compare("half size", lcd(h.replay(), 25, 160, 2), braille_rows(snaps["start"], True)[2:])
        if not h.wait_output(after=h.send(F7)):
            fail("half size, F7: no output, or it did not stop")
        compare("half size, history", lcd(h.replay(), 25, 160, 2),
                braille_rows(snaps["history"], True)[2:])
        h.finish(F10)
        unknown = s.replay().unknown
        if FAILS and unknown:
            print("the terminal model skipped: %s" % ", ".join(sorted(unknown)))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if FAILS:
        print("%d failed" % len(FAILS))
        return 1
    print("terminal picture test passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
