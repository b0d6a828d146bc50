#!/usr/bin/env python3
"""Draws the program's icon from the stopwatch picture in timer/uhr.cpp: the picture in the
LCD's dark ink on its grey-green, on a rounded plate with the window's bezel as its rim.

    python3 tools/mkicons.py            # writes packaging/icons/hicolor/...
    python3 tools/mkicons.py --check    # fails when the committed icons are not what it draws

PNG at the usual sizes of the hicolor theme, an SVG, and the window's own icon as C++
(frontends/window/icon_pixels.cpp, the pixels of the 64 x 64 PNG). Python 3's standard
library only; the output is the same bytes on every run.
"""
import argparse
import os
import re
import struct
import sys
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
OUT = os.path.join("packaging", "icons", "hicolor")
SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
WINDOW_SIZE = 64             # the icon that the window gives the desktop
WINDOW_SOURCE = os.path.join("frontends", "window", "icon_pixels.cpp")

INK = (0x1C, 0x24, 0x1C)     # the window's LCD ink and background
BACK = (0x9E, 0xAD, 0x8E)
RIM = (0x3A, 0x3E, 0x38)     # the window's bezel


def read_art():
    """The picture's ink as a set of (x, y), cropped to its bounding box; and its size."""
    with open(os.path.join(ROOT, "timer", "uhr.cpp")) as f:
        rows = re.findall(r'"([.#]+)"', f.read())
    ink = {(x, y) for y, row in enumerate(rows) for x, c in enumerate(row) if c == "#"}
    if not ink:
        sys.exit("mkicons: no picture found in timer/uhr.cpp")
    x0 = min(x for x, _ in ink)
    y0 = min(y for _, y in ink)
    w = max(x for x, _ in ink) - x0 + 1
    h = max(y for _, y in ink) - y0 + 1
    return {(x - x0, y - y0) for x, y in ink}, w, h


def plate_cover(n, px, py):
    """How much of pixel (px, py) the rounded plate covers, 4 x 4 samples."""
    r = n * 0.18
    hits = 0
    for sy in range(4):
        for sx in range(4):
            x = px + (sx + 0.5) / 4
            y = py + (sy + 0.5) / 4
            dx = max(r - x, 0, x - (n - r))
            dy = max(r - y, 0, y - (n - r))
            hits += dx * dx + dy * dy <= r * r
    return hits / 16


def draw(n, ink, w, h):
    """RGBA rows of the n x n icon."""
    rim = max(1, round(n / 24))
    inner = n - 2 * rim
    art = max(w, h)
    scale = inner * 0.84 / art
    # Whole pixels keep the picture as sharp as on the LCD, unless that leaves it much
    # smaller than the plate.
    whole = int(scale) >= 1 and int(scale) >= 0.8 * scale
    if whole:
        scale = int(scale)
    ox = (n - w * scale) / 2
    oy = (n - h * scale) / 2
    if whole:
        ox, oy = int(ox), int(oy)
    pixels = []
    for py in range(n):
        row = []
        for px in range(n):
            plate = plate_cover(n, px, py)
            inside = plate_cover(inner, px - rim, py - rim) if rim <= px < n - rim and \
                rim <= py < n - rim else 0.0
            # Ink covering this pixel, from the picture's pixels under it.
            x0, x1 = (px - ox) / scale, (px + 1 - ox) / scale
            y0, y1 = (py - oy) / scale, (py + 1 - oy) / scale
            cover = 0.0
            for sy in range(int(y0) if y0 > 0 else 0, int(y1) + 1):
                for sx in range(int(x0) if x0 > 0 else 0, int(x1) + 1):
                    if (sx, sy) in ink:
                        ax = min(x1, sx + 1) - max(x0, sx)
                        ay = min(y1, sy + 1) - max(y0, sy)
                        if ax > 0 and ay > 0:
                            cover += ax * ay
            cover *= scale * scale
            if scale < 1:
                # A line one picture pixel wide covers `scale` of an icon pixel; show it
                # at about two thirds of the ink rather than a faint grey.
                cover = min(1.0, cover * 0.65 / scale)
            back = [RIM[k] + (BACK[k] - RIM[k]) * inside for k in range(3)]
            colour = [back[k] + (INK[k] - back[k]) * cover for k in range(3)]
            row.append(tuple(int(round(c)) for c in colour) + (int(round(255 * plate)),))
        pixels.append(row)
    return pixels


def png(pixels):
    n = len(pixels)
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", n, n, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def svg(ink, w, h):
    # Units: picture pixels. Each row's runs of ink become one rectangle of the path.
    art = max(w, h)
    inner = art / 0.84
    rim = inner / 22
    n = inner + 2 * rim
    ox = (n - w) / 2
    oy = (n - h) / 2
    runs = []
    for y in range(h):
        x = 0
        while x < w:
            if (x, y) in ink:
                start = x
                while x < w and (x, y) in ink:
                    x += 1
                runs.append("M%g %gh%dv1h-%dz" % (start + ox, y + oy, x - start, x - start))
            else:
                x += 1
    hexc = lambda c: "#%02x%02x%02x" % c
    return (
        '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" '
        'viewBox="0 0 %g %g">\n' % (n, n) +
        '<rect width="%g" height="%g" rx="%g" fill="%s"/>\n' % (n, n, n * 0.18, hexc(RIM)) +
        '<rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="%s"/>\n'
        % (rim, rim, inner, inner, inner * 0.18, hexc(BACK)) +
        '<path fill="%s" shape-rendering="crispEdges" d="%s"/>\n' % (hexc(INK), "".join(runs)) +
        "</svg>\n").encode()


def cpp(pixels):
    """The window icon's pixels as 32-bit ARGB words, row by row."""
    n = len(pixels)
    words = ["0x%02X%02X%02X%02Xu" % (a, r, g, b) for row in pixels for r, g, b, a in row]
    lines = ["    " + ", ".join(words[k:k + 6]) + "," for k in range(0, len(words), 6)]
    return ("// Written by tools/mkicons.py: the pixels of packaging/icons/hicolor/%dx%d/apps/\n"
            "// tikko.png. Edit the generator, not this file.\n"
            '#include "frontends/window/icon.h"\n\n'
            "const std::uint32_t WindowIconArgb[WindowIconSize * WindowIconSize] = {\n"
            "%s\n};\n" % (n, n, "\n".join(lines))).encode()


def outputs():
    ink, w, h = read_art()
    files = {}
    for n in SIZES:
        pixels = draw(n, ink, w, h)
        files[os.path.join(OUT, "%dx%d" % (n, n), "apps", "tikko.png")] = png(pixels)
        if n == WINDOW_SIZE:
            files[WINDOW_SOURCE] = cpp(pixels)
    files[os.path.join(OUT, "scalable", "apps", "tikko.svg")] = svg(ink, w, h)
    return files


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--check", action="store_true",
                    help="compare with the committed icons instead of writing them")
    args = ap.parse_args()
    stale = []
    for rel, data in outputs().items():
        path = os.path.join(ROOT, rel)
        if args.check:
            try:
                with open(path, "rb") as f:
                    same = f.read() == data
            except OSError:
                same = False
            if not same:
                stale.append(rel)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
            print("wrote", rel)
    if stale:
        print("mkicons: not what timer/uhr.cpp draws (run python3 tools/mkicons.py):",
              *stale, sep="\n  ")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
