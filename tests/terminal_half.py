#!/usr/bin/env python3
"""Half size reads: tikko in a detached tmux of 170 x 30 cells. By default it shows the
text rendition there, centred, every label and every digit of the lap list as text; with
the braille chosen it shows the LCD as 160 x 25 braille characters, and the key bar's
characters, decoded back to dots, must show the labels' letters light in their dark boxes
(as the 8 x 8 font draws them, each dot light where any of its 2 x 2 pixels is a
letter's), not solid boxes.

Usage: terminal_half.py TIKKO SOURCE_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

TIKKO = os.path.abspath(sys.argv[1])
SOURCE = sys.argv[2]
LIMIT_S = 15
COLS, ROWS = 170, 30
LEFT, TOP = (COLS - 160) // 2, (ROWS - 25) // 2
BOX_LEFT = [31, 91, 151, 211, 275, 335, 395, 455, 519, 579]
LABELS = ["Info", None, "Start", "Split", "Stop", "Reset", "Hist", None, None, "Exit"]
DOTS = ((0, 0, 0x01), (0, 1, 0x02), (0, 2, 0x04), (1, 0, 0x08), (1, 1, 0x10), (1, 2, 0x20),
        (0, 3, 0x40), (1, 3, 0x80))


def font_0808():
    """The 8 x 8 font's rows, 8 bytes a glyph from 0x20, as the kit's source holds them."""
    src = open(os.path.join(SOURCE, "kit", "font_0808.cpp")).read()
    body = src[src.index("Font0808[] = {"):]
    return [int(v, 16) for v in re.findall(r"^\s*(0x[0-9A-Fa-f]{2}),", body, re.M)]


def letter_pixels():
    """The light pixels of the labels: the set of (x, y) that the glyphs cover."""
    font = font_0808()
    light = set()
    for left, label in zip(BOX_LEFT, LABELS):
        if not label:
            continue
        x0 = left + (57 - 8 * len(label)) // 2
        for k, ch in enumerate(label):
            glyph = font[(ord(ch) - 0x20) * 8:(ord(ch) - 0x20) * 8 + 8]
            for row, bits in enumerate(glyph):
                for col in range(8):
                    if bits & (0x80 >> col):
                        light.add((x0 + 8 * k + col, 191 + row))
    return light


def capture(sock):
    return subprocess.run(["tmux", "-u", "-L", sock, "capture-pane", "-p", "-t", "tk"],
                          capture_output=True, text=True).stdout.split("\n")


def decode(lines):
    """The dots of the LCD's character rows 23 and 24 as {(dot x, dot y)}: lit ones."""
    lit = set()
    for r in (23, 24):
        line = lines[TOP + r] if TOP + r < len(lines) else ""
        for c in range(160):
            ch = line[LEFT + c] if LEFT + c < len(line) else " "
            bits = ord(ch) - 0x2800
            if not 0 <= bits <= 0xFF:
                return None
            for dx, dy, bit in DOTS:
                if bits & bit:
                    lit.add((2 * c + dx, 4 * r + dy))
    return lit


def remove_socket(sock):
    """A server that was killed leaves its socket behind."""
    folder = os.path.join(os.environ.get("TMUX_TMPDIR", "/tmp"), "tmux-%d" % os.getuid())
    try:
        os.remove(os.path.join(folder, sock))
    except OSError:
        pass


def time_text(v):
    return "%2d:%02d:%02d.%02d" % (v // 360000, v // 6000 % 60, v // 100 % 60, v % 100)


def lap_file(path):
    """Eight laps; returns (lap, total) texts of each."""
    laps, total = [], 0
    with open(path, "w", newline="") as f:
        for k in range(1, 9):
            lap = 3000 + 137 * k
            total += lap
            laps.append((time_text(lap), time_text(total)))
            f.write("%s %s\r\n" % laps[-1])
    return laps


def start(work, sock, graphics):
    env = "TIKKO_GRAPHICS=%s " % graphics if graphics else ""
    subprocess.run(["tmux", "-u", "-L", sock, "-f", "/dev/null", "new-session", "-d",
                    "-x", str(COLS), "-y", str(ROWS), "-s", "tk",
                    "cd '%s' && LANG=C.UTF-8 %s'%s' laps.dat; sleep 60" % (work, env, TIKKO)],
                   check=True)


def text_shown(work, sock, laps):
    """The text rendition at 170 x 30: the LCD's 80 x 25 cells from column 45, line 2."""
    left, top = (COLS - 80) // 2, (ROWS - 25) // 2
    want = [(2, 13, "Lap #"), (2, 31, "TT after last lap"), (2, 60, "Total Time"),
            (7, 7, "Current Lap Time"), (7, 33, "Last Lap Time"), (7, 57, "Count Down Time"),
            (13, 41, "#"), (13, 47, "Lap"), (13, 64, "Total"), (5, 14, "9"),
            (5, 34, laps[-1][1]), (10, 34, laps[-1][0])]
    want += [(24, c, t) for c, t in ((5, "Info"), (20, "Start"), (27, "Split"), (36, "Stop"),
                                     (43, "Reset"), (51, "Hist"), (74, "Exit"))]
    for row, k in zip(range(15, 21), range(8, 2, -1)):
        want += [(row, 41, str(k)), (row, 47, laps[k - 1][0]), (row, 64, laps[k - 1][1])]
    start(work, sock, None)
    missing = want
    end = time.monotonic() + LIMIT_S
    while missing and time.monotonic() < end:
        lines = capture(sock)
        missing = [(r, c, t) for r, c, t in want if top + r >= len(lines) or
                   lines[top + r][left + c:left + c + len(t)] != t]
        if any(0x2800 <= ord(ch) <= 0x28FF for line in lines for ch in line):
            return ["braille at 170 x 30 although it was not chosen"]
        time.sleep(0.05)
    subprocess.run(["tmux", "-L", sock, "send-keys", "-t", "tk", "F10"])
    subprocess.run(["tmux", "-L", sock, "kill-server"], capture_output=True)
    remove_socket(sock)
    return ["text at 170 x 30: %r not at row %d, column %d" % (t, r, c)
            for r, c, t in missing]


def main():
    if not shutil.which("tmux"):
        print("SKIP: tmux is not installed")
        return 77
    work = tempfile.mkdtemp(prefix="tikko_half_")
    sock = "tikko-half-%d" % os.getpid()
    fails = []
    try:
        text_dir = os.path.join(work, "text")
        os.mkdir(text_dir)
        fails += text_shown(text_dir, sock + "-text", lap_file(os.path.join(text_dir, "laps.dat")))
        lap_file(os.path.join(work, "laps.dat"))
        start(work, sock, "braille")
        light = letter_pixels()
        lit = None
        end = time.monotonic() + LIMIT_S
        while time.monotonic() < end:
            lit = decode(capture(sock))
            # The bar is drawn when the Exit box is: its right end at dot 318.
            if lit and (317, 98) in lit:
                break
            time.sleep(0.05)
        if not lit:
            fails.append("no half-size braille picture at %d x %d" % (COLS, ROWS))
        else:
            # Every dot whose 2 x 2 pixels lie inside a box: light where the letters are.
            # The top row of dots (pixel rows 190 and 191) has the light ground above the
            # box around it, so a letter's top may fill in there: that row only counts
            # where it shows no letter at all.
            for left, label in zip(BOX_LEFT, LABELS):
                wrong, letters, top_letters, top_shown = [], 0, 0, 0
                for dx in range((left + 1) // 2, (left + 57 - 1) // 2 + 1):
                    pixels = [(2 * dx + i, 190 + j) for i in (0, 1) for j in (0, 1)]
                    if any(p in light for p in pixels):
                        top_letters += 1
                        top_shown += (dx, 95) not in lit
                if top_letters and 2 * top_shown < top_letters:
                    fails.append("key box at x %d (%s): the letters' top row is gone" %
                                 (left, label))
                for dy in range(96, 100):           # pixel rows 192 to 199
                    for dx in range((left + 1) // 2, (left + 57 - 1) // 2 + 1):
                        pixels = [(2 * dx + i, 2 * dy + j) for i in (0, 1) for j in (0, 1)]
                        want_light = any(p in light for p in pixels)
                        letters += want_light
                        if ((dx, dy) not in lit) != want_light:
                            wrong.append((2 * dx, 2 * dy))
                name = label or "empty"
                if label and letters == 0:
                    fails.append("%s: the model has no letters (font not read?)" % name)
                if wrong:
                    fails.append("key box at x %d (%s): %d of its dots differ from the "
                                 "letters, first at pixel %s" % (left, name, len(wrong), wrong[0]))
        subprocess.run(["tmux", "-L", sock, "send-keys", "-t", "tk", "F10"])
    finally:
        subprocess.run(["tmux", "-L", sock, "kill-server"], capture_output=True)
        remove_socket(sock)
        shutil.rmtree(work, ignore_errors=True)
    for f in fails:
        print("FAIL: " + f)
    if fails:
        return 1
    print("terminal half-size test passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
