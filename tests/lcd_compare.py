#!/usr/bin/env python3
"""Compares a picture of the window with the screen memory's snapshot, pixel for pixel.

Usage: lcd_compare.py SHOT.ppm SNAP.pbm PARTS

SHOT is the window (binary PPM), SNAP the headless snapshot (PBM P4, 640 x 200, 1 = ink).
The LCD must fill the window's middle at the largest whole scale that fits. Every screen
pixel must be a solid square of the scale's size in one of exactly two colours, the darker
one ink, and the parts named by PARTS must match the snapshot:
  still  - everything below the top line (the top line holds the date and time)
  fixed  - what no run changes: the frame, bands and labels without the value boxes, the
           clock picture and file label without the lap list, and the key bar
Exit code 0 when all holds; otherwise the first differences are printed, exit 1.
"""
import sys

W, H = 640, 200


def read_netpbm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    want = 3 if data[:2] == b"P4" else 4
    while len(fields) < want:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            while data[pos:pos + 1] not in (b"\n", b""):
                pos += 1
            continue
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    return fields, data[pos + 1:]


def read_ppm(path):
    fields, raster = read_netpbm(path)
    if fields[0] != b"P6" or int(fields[3]) != 255:
        sys.exit("%s: not an 8-bit binary PPM" % path)
    w, h = int(fields[1]), int(fields[2])
    return w, h, raster


def read_pbm(path):
    fields, raster = read_netpbm(path)
    if fields[0] != b"P4" or (int(fields[1]), int(fields[2])) != (W, H):
        sys.exit("%s: not a 640 x 200 P4 PBM" % path)
    stride = W // 8
    return [[bool(raster[y * stride + x // 8] & (0x80 >> (x % 8))) for x in range(W)]
            for y in range(H)]


def in_part(part, x, y):
    if y < 10:
        return False                  # the top line: date and time
    if part == "still":
        return True
    if 190 <= y:
        return True                   # key bar
    if (29 <= y <= 54 or 68 <= y <= 93) and 22 <= x <= 619:
        return False                  # the six value boxes
    if 113 <= y <= 189 and x >= 300:
        return False                  # the recent-lap list
    return True


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in ("still", "fixed"):
        sys.exit(__doc__)
    w, h, rgb = read_ppm(sys.argv[1])
    snap = read_pbm(sys.argv[2])
    part = sys.argv[3]

    scale = max(1, min(w // W, h // H))
    x0, y0 = (w - W * scale) // 2, (h - H * scale) // 2
    if x0 < 0 or y0 < 0:
        sys.exit("window %d x %d is smaller than the LCD" % (w, h))

    def pixel(x, y):
        i = 3 * (y * w + x)
        return rgb[i:i + 3]

    colours = {pixel(x, y) for y in range(y0, y0 + H * scale) for x in range(x0, x0 + W * scale)}
    if len(colours) != 2:
        print("FAIL: the LCD area has %d colours, not 2 (smoothed or offset?)" % len(colours))
        return 1
    ink, back = sorted(colours, key=lambda c: sum(c))

    bad = []
    for sy in range(H):
        for sx in range(W):
            block = {pixel(x0 + sx * scale + dx, y0 + sy * scale + dy)
                     for dy in range(scale) for dx in range(scale)}
            if len(block) != 1:
                bad.append("screen pixel %d,%d is not one solid square" % (sx, sy))
            elif in_part(part, sx, sy) and (block == {ink}) != snap[sy][sx]:
                bad.append("screen pixel %d,%d: window %s, snapshot %s" % (
                    sx, sy, "ink" if block == {ink} else "background",
                    "ink" if snap[sy][sx] else "background"))
    if bad:
        print("FAIL: %d differences (scale %d at %d,%d); first:" % (len(bad), scale, x0, y0))
        for line in bad[:10]:
            print("  " + line)
        return 1
    print("ok: %s parts match at scale %d, LCD at %d,%d in %d x %d" % (part, scale, x0, y0, w, h))
    return 0


if __name__ == "__main__":
    sys.exit(main())
