#!/usr/bin/env python3
"""The text rendition end to end: tikko in a detached tmux of 80 x 25 down to 80 x 22 cells
(no pixels there, too small for the braille), from a lap file of eight laps. The captured
pane must show the labels, values and recent laps as text at their places (with fewer than
25 rows the row under the top line, a blank row of the fields and the blank row above the
one over the key bar left out), the recent laps and the history's laps on consecutive rows
at every size, also at 100 x 31, follow F3, Space and F5 as the LCD does, show the history
and About windows and give the main screen back
cell for cell, keep the key bar's boxes apart, act on clicks as the box a cell shows, and
end on F10 with the terminal as it was.

Usage: terminal_text.py TIKKO
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

TIKKO = os.path.abspath(sys.argv[1])
FAILS = []
LIMIT_S = 15          # how long a poll waits for the screen at most


def fail(what):
    print("FAIL: " + what)
    FAILS.append(what)


def text(v):
    return "%2d:%02d:%02d.%02d" % (v // 360000, v // 6000 % 60, v // 100 % 60, v % 100)


def lap_file(path, laps):
    with open(path, "w", newline="") as f:
        total = 0
        for k in range(1, laps + 1):
            lap = 3000 + 137 * k
            total += lap
            f.write("%s %s\r\n" % (text(lap), text(total)))


def lap_lines(path):
    with open(path, newline="") as f:
        return [(line[0:11], line[12:23]) for line in f.read().split("\r\n") if line]


SGR_RE = re.compile(r"\x1b\[([0-9;]*)m")


class Pane:
    """The tmux pane: its characters and which of them are in reverse video."""

    def __init__(self, sock, rows):
        self.sock, self.rows = sock, rows

    def tm(self, *args):
        return subprocess.run(["tmux", "-u", "-L", self.sock] + list(args),
                              capture_output=True, text=True).stdout

    def capture(self):
        raw = self.tm("capture-pane", "-p", "-e", "-t", "tk")
        chars, rev = [], []
        for line in raw.split("\n")[:self.rows]:
            row, flags, on, i = [], [], False, 0
            while i < len(line):
                m = SGR_RE.match(line, i)
                if m:
                    for p in (m.group(1) or "0").split(";"):
                        if p in ("0", ""):
                            on = False
                        elif p == "7":
                            on = True
                        elif p == "27":
                            on = False
                    i = m.end()
                    continue
                if line[i] == "\x1b":       # another sequence: skip it
                    m = re.compile(r"\x1b\[[0-9;?]*[A-Za-z]").match(line, i)
                    i = m.end() if m else i + 1
                    continue
                row.append(line[i])
                flags.append(on)
                i += 1
            chars.append("".join(row).ljust(200))
            rev.append(flags + [False] * (200 - len(flags)))
        while len(chars) < self.rows:
            chars.append(" " * 200)
            rev.append([False] * 200)
        return chars, rev

    def send(self, *keys):
        self.tm("send-keys", "-t", "tk", *keys)

    def wait(self, check, what):
        """Polls the pane until check(chars, rev) holds; False after LIMIT_S."""
        end = time.monotonic() + LIMIT_S
        while time.monotonic() < end:
            chars, rev = self.capture()
            if check(chars, rev):
                return chars, rev
            time.sleep(0.05)
        fail(what)
        chars, _ = self.capture()
        print("\n".join(chars))
        return None


class Run:
    """One program in a tmux of 80 x `rows`: LCD rows map to pane rows by `line`."""

    def __init__(self, work, rows):
        self.rows = rows
        self.dir = os.path.join(work, "r%d" % rows)
        os.mkdir(self.dir)
        lap_file(os.path.join(self.dir, "laps.dat"), 8)
        self.sock = "tikko-text-%d-%d" % (os.getpid(), rows)
        self.pane = Pane(self.sock, rows)
        cmd = ("cd '%s' && stty -g > stty.before; LANG=C.UTF-8 '%s' --record rec.txt laps.dat; "
               "echo EXIT=$? > exit; stty -g > stty.after; echo DONE; sleep 60") % (
                   self.dir, TIKKO)
        subprocess.run(["tmux", "-u", "-L", self.sock, "-f", "/dev/null", "new-session", "-d",
                        "-x", "80", "-y", str(rows), "-s", "tk", cmd], check=True)
        self.pane.tm("set-option", "-t", "tk", "window-size", "manual")

    left = top = 0      # where the LCD starts in a larger pane

    def line(self, lcd_row):
        # The rows left out below 25: under the top line, then the fields' blank rows.
        dropped = {25: (), 24: (1,), 23: (1, 3), 22: (1, 3, 22)}[min(self.rows, 25)]
        return self.top + lcd_row - sum(1 for d in dropped if d < lcd_row)

    def at(self, chars, lcd_row, col, s):
        return chars[self.line(lcd_row)][self.left + col:self.left + col + len(s)] == s

    def resize(self, cols, rows):
        self.pane.rows = rows
        self.pane.tm("resize-window", "-t", "tk", "-x", str(cols), "-y", str(rows))
        self.left, self.top = (cols - 80) // 2, (rows - min(rows, 25)) // 2

    def close(self):
        subprocess.run(["tmux", "-L", self.sock, "kill-server"], capture_output=True)
        # A server that was killed leaves its socket behind.
        folder = os.path.join(os.environ.get("TMUX_TMPDIR", "/tmp"), "tmux-%d" % os.getuid())
        try:
            os.remove(os.path.join(folder, self.sock))
        except OSError:
            pass


# The title as the program shows it, with the version it was built with.
TITLE = "Tikko " + subprocess.run([TIKKO, "--version"], capture_output=True, text=True,
                                  check=True).stdout.split()[-1]

LABELS = [(2, 13, "Lap #"), (2, 31, "TT after last lap"), (2, 60, "Total Time"),
          (7, 7, "Current Lap Time"), (7, 33, "Last Lap Time"), (7, 57, "Count Down Time"),
          (13, 41, "#"), (13, 47, "Lap"), (13, 64, "Total"), (0, 1, TITLE)]
KEYS = [(24, 5, "Info"), (24, 20, "Start"), (24, 27, "Split"), (24, 36, "Stop"),
        (24, 43, "Reset"), (24, 51, "Hist"), (24, 74, "Exit")]
LIST_ROWS = [15, 16, 17, 18, 19, 20]     # the recent laps, newest first


def number_col(n):
    # The lap number at x 110 in 16-pixel cells, one cell a digit, centred on its span.
    return 14 if n < 10 else 15


def main_screen(run, laps, lap_number, current):
    """What the main screen must show with the lap file `laps` read or written, stopped."""
    want = LABELS + KEYS + [(5, number_col(lap_number), str(lap_number)), (5, 34, laps[-1][1]),
                            (10, 9, current), (10, 34, laps[-1][0])]
    for r, k in zip(LIST_ROWS, range(len(laps), 0, -1)):
        want += [(r, 41, str(k)), (r, 47, laps[k - 1][0]), (r, 64, laps[k - 1][1])]
    return want


def stacked(run, chars, entries, what):
    """Whether each entry (a list of (column, text)) stands whole on one pane row, the rows
    one under the other in order, none left out; else fails with what was found."""
    rows = []
    for fields in entries:
        found = [k for k, line in enumerate(chars)
                 if all(line[run.left + c:run.left + c + len(t)] == t for c, t in fields)]
        rows.append(found[0] if found else None)
    if None in rows or rows != list(range(rows[0], rows[0] + len(rows))):
        fail("%s: on pane rows %s, not on consecutive rows" % (what, rows))
        return False
    return True


def list_entries(laps):
    """The recent-lap list's rows as the pane shows them, newest first."""
    return [[(41, str(k)), (47, laps[k - 1][0]), (64, laps[k - 1][1])]
            for k in range(len(laps), max(0, len(laps) - 6), -1)]


def history_entries(laps):
    return [[(21, "#%2d:  t=%s   S=%s" % (k, laps[k - 1][0], laps[k - 1][1]))]
            for k in range(len(laps), len(laps) - 10, -1)]


def missing(run, chars, want):
    return [(r, c, s) for r, c, s in want if not run.at(chars, r, c, s)]


def check_reverse(run, rev, what):
    """The dark areas: the top line, the bands, the key boxes; the boxes between light."""
    def dark(r, c):
        return rev[run.line(r)][run.left + c]
    checks = [(0, range(0, 80), True), (2, range(3, 77), True), (7, range(3, 77), True),
              (13, range(40, 77), True), (5, range(3, 77), False), (10, range(3, 77), False),
              (24, range(4, 11), True), (24, range(19, 26), True), (24, [11, 18, 26], False)]
    for r, cols, want in checks:
        bad = [c for c in cols if dark(r, c) != want]
        if bad:
            fail("%s: row %d column %d is %s" % (what, r, bad[0],
                                                 "light" if want else "in reverse video"))


def run_size(work, rows):
    name = "80 x %d" % rows
    run = Run(work, rows)
    p = run.pane
    try:
        laps = lap_lines(os.path.join(run.dir, "laps.dat"))
        want = main_screen(run, laps, 9, " 0:00:00.00")
        got = p.wait(lambda ch, rv: not missing(run, ch, want), name + ": the restored main screen")
        if not got:
            print("missing: %s" % missing(run, p.capture()[0], want))
            return
        check_reverse(run, got[1], name)
        stacked(run, got[0], list_entries(laps), name + ": the six recent laps")
        if rows == 25:
            # A larger terminal centres the LCD; back at 80 x 25 it fills the pane again.
            run.resize(100, 31)
            got = p.wait(lambda ch, rv: not missing(run, ch, want),
                         name + ": not centred at 100 x 31")
            if got:
                stacked(run, got[0], list_entries(laps), "100 x 31: the six recent laps")
            run.resize(80, 25)
            p.wait(lambda ch, rv: not missing(run, ch, want), name + ": not back at 80 x 25")

        # F3 runs the watch: the total and the current lap count up from the restored ones.
        p.send("F3")
        p.wait(lambda ch, rv: not run.at(ch, 10, 9, " 0:00:00.00") and
               not run.at(ch, 5, 59, laps[-1][1]), name + ": F3 did not start the watch")
        # Space splits: lap 10 runs, lap 9 heads the list and fills the last-lap fields.
        p.send("Space")
        lapfile = os.path.join(run.dir, "laps.dat")

        def split_shown(ch, rv):
            now = lap_lines(lapfile)
            return (len(now) == 9 and run.at(ch, 5, 15, "10") and
                    run.at(ch, 10, 34, now[-1][0]) and run.at(ch, 5, 34, now[-1][1]) and
                    run.at(ch, 15, 41, "9") and run.at(ch, 15, 47, now[-1][0]) and
                    run.at(ch, 15, 64, now[-1][1]) and run.at(ch, 16, 41, "8"))
        p.wait(split_shown, name + ": Space did not show the split as the LCD does")
        # F5 stops after a last split: lap 11 and a current lap of zero.
        p.send("F5")

        def stopped(ch, rv):
            now = lap_lines(lapfile)
            return (len(now) == 10 and run.at(ch, 5, 15, "11") and
                    run.at(ch, 10, 9, " 0:00:00.00") and run.at(ch, 10, 34, now[-1][0]) and
                    run.at(ch, 15, 41, "10"))
        p.wait(stopped, name + ": F5 did not stop the watch as the LCD does")
        laps = lap_lines(lapfile)
        before_want = main_screen(run, laps, 11, " 0:00:00.00")
        got = p.wait(lambda ch, rv: not missing(run, ch, before_want),
                     name + ": the stopped main screen")
        if not got:
            return
        before = got

        # F7: the history window, ten laps, newest on top; Esc gives the screen back.
        p.send("F7")
        # The key bar's labels: "Page Up" a cell on, so that a light cell parts it from
        # "Page Dn", as one parts the empty box before "Hst Off" from it.
        hist = [(2, 15, "History - Press F7 to exit, cursor keys to scroll"),
                (24, 49, "Hst Off"), (24, 65, "Page Dn"), (24, 73, "Page Up")]
        for i in range(10):
            k = 10 - i
            hist.append((4 + i, 21, "#%2d:  t=%s   S=%s" % (k, laps[k - 1][0], laps[k - 1][1])))
        got = p.wait(lambda ch, rv: not missing(run, ch, hist), name + ": the history rows")
        if not got:
            print("missing: %s" % missing(run, p.capture()[0], hist))
        else:
            stacked(run, got[0], history_entries(laps), name + ": the history's ten laps")
            bar = [got[1][run.line(24)][run.left + c] for c in range(80)]
            runs = "".join("#" if v else "." for v in bar)
            want = "....#######.######.#######.######..######.######.#######.#######.#######.#######"
            if runs != want:
                fail("%s: the history's key bar in reverse video is\n%s, want\n%s" %
                     (name, runs, want))
            # Clicks: the light cell between two boxes does nothing, "Hst Off" closes.
            for col in (48, 72, 50):
                p.send("-l", "\x1b[<0;%d;%dM\x1b[<0;%d;%dm" % (
                    run.left + col + 1, run.line(24) + 1, run.left + col + 1, run.line(24) + 1))
            p.wait(lambda ch, rv: not missing(run, ch, before_want),
                   name + ": a click on Hst Off did not close the history")
            p.send("F7")
            p.wait(lambda ch, rv: not missing(run, ch, hist), name + ": the history again")
        p.send("Escape")
        back = p.wait(lambda ch, rv: (ch[1:], rv[1:]) == (before[0][1:], before[1][1:]),
                      name + ": Esc did not bring the main screen back cell for cell")

        # F1: the About window's lines; any key closes it.
        p.send("F1")
        about = [(13, 36, TITLE), (16, 19, "Questions and reports: see the README file")]
        lines = {15: "for Linux (c) 2026 the Tikko developers",
                 18: "Thanks to everyone who asked for this program",
                 19: "Every split is kept in the lap file.",
                 21: "Tikko kit for Linux (c) 2026 the Tikko developers"}
        if not p.wait(lambda ch, rv: not missing(run, ch, about) and
                      all(s in ch[run.line(r)] for r, s in lines.items()),
                      name + ": the About window's lines"):
            pass
        p.send("x")
        if back:
            p.wait(lambda ch, rv: (ch[1:], rv[1:]) == (before[0][1:], before[1][1:]),
                   name + ": closing the About window did not give the main screen back")

        # F10 ends the program; the shell's screen and the terminal's modes come back.
        p.send("F10")
        end = time.monotonic() + LIMIT_S
        exitfile = os.path.join(run.dir, "exit")
        status = ""
        while time.monotonic() < end and not status.endswith("\n"):
            if os.path.exists(exitfile):
                status = open(exitfile).read()
            time.sleep(0.05)
        status = status.strip()
        if not status:
            fail(name + ": F10 did not end the program")
        else:
            if status != "EXIT=0":
                fail("%s: %s, not EXIT=0" % (name, status))
        p.wait(lambda ch, rv: any("DONE" in line for line in ch) and
               not any("Lap #" in line for line in ch), name + ": the shell's screen did not come back")
        # The clicks on the bar, as the LCD pixels they stand for: in the gaps, in "Hst Off".
        clicks = [l.split()[1:] for l in open(os.path.join(run.dir, "rec.txt"))
                  if l.startswith("click")]
        if clicks != [["393", "196"], ["577", "196"], ["404", "196"]]:
            fail("%s: the clicks were read as %s" % (name, clicks))
        with open(os.path.join(run.dir, "stty.before")) as a, \
                open(os.path.join(run.dir, "stty.after")) as b:
            if a.read() != b.read():
                fail(name + ": the terminal's modes were not restored")
        print("%s: done" % name)
    finally:
        run.close()


def main():
    if not shutil.which("tmux"):
        print("SKIP: tmux is not installed")
        return 77
    work = tempfile.mkdtemp(prefix="tikko_text_")
    try:
        for rows in (25, 24, 23, 22):
            run_size(work, rows)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if FAILS:
        print("%d failed" % len(FAILS))
        return 1
    print("terminal text test passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
