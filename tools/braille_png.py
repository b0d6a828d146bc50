#!/usr/bin/env python3
"""A terminal's braille characters as a picture of their dots, for the docs: reads the
text of a captured pane (tmux capture-pane -p) and writes a PNG with one dark dot for
every raised braille dot, on the LCD's light ground. Characters that are no braille show
as empty cells.

Usage: braille_png.py CAPTURE.txt OUT.png [--area COLUMN ROW COLUMNS ROWS]
                      [--pitch N] [--dot N]

The docs' pictures of the half size:
  tmux new-session -d -x 170 -y 30 -s tk 'LANG=C.UTF-8 tikko laps.dat'
  tmux capture-pane -p -t tk > pane.txt
  tools/braille_png.py pane.txt docs/half-size-after.png --area 5 2 160 25
"""
import argparse
import struct
import zlib

INK, GROUND = (0x26, 0x26, 0x26), (0xD7, 0xD7, 0xAF)
# Braille dots 1 to 8 by their place (dx, dy) in a 2 x 4 character.
DOTS = ((0, 0, 0x01), (0, 1, 0x02), (0, 2, 0x04), (1, 0, 0x08), (1, 1, 0x10), (1, 2, 0x20),
        (0, 3, 0x40), (1, 3, 0x80))


def png(path, width, height, rows):
    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + bytes(row) for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("capture")
    ap.add_argument("out")
    ap.add_argument("--area", type=int, nargs=4, metavar=("COLUMN", "ROW", "COLUMNS", "ROWS"))
    ap.add_argument("--pitch", type=int, default=4, help="pixels from one dot to the next")
    ap.add_argument("--dot", type=int, default=4, help="a dot's side in pixels")
    a = ap.parse_args()
    lines = open(a.capture, encoding="utf-8").read().split("\n")
    if a.area:
        x0, y0, cols, nrows = a.area
    else:
        x0, y0 = 0, 0
        cols, nrows = max(len(line) for line in lines), len(lines)
    lines = [(line + " " * (x0 + cols))[x0:x0 + cols] for line in (lines + [""] * nrows)[y0:y0 + nrows]]
    width, height = cols * 2 * a.pitch, nrows * 4 * a.pitch
    pixels = [[GROUND] * width for _ in range(height)]
    for r, line in enumerate(lines):
        for c, ch in enumerate(line):
            bits = ord(ch) - 0x2800
            if not 0 <= bits <= 0xFF:
                continue
            for dx, dy, bit in DOTS:
                if bits & bit:
                    for j in range(a.dot):
                        for i in range(a.dot):
                            pixels[(4 * r + dy) * a.pitch + j][(2 * c + dx) * a.pitch + i] = INK
    png(a.out, width, height, [[v for p in row for v in p] for row in pixels])


if __name__ == "__main__":
    main()
