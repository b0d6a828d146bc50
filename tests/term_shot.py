#!/usr/bin/env python3
"""Reads a screenshot of a terminal window that runs tikko.

Usage: term_shot.py SHOT.ppm lcd COLOURS SNAP.pbm PARTS
       term_shot.py SHOT.ppm none
       term_shot.py SHOT.ppm braille

lcd:     the LCD is drawn in COLOURS (kitty: the window's exact colours; sixel: the same in
         whole percent, as xterm shows them), found where those two colours are, at a
         whole scale; every LCD pixel is one solid square and the PARTS (still or fixed,
         see lcd_compare.py) match the snapshot. Prints the scale and place.
none:    neither LCD colour is anywhere: no picture is left.
braille: no LCD colour, and a block of the braille's background (256-colour 187) at least
         600 x 170 pixels: the braille at half size.
Exit code 0 when that holds, 1 (with the first differences) when not.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lcd_compare import W, H, in_part, read_pbm, read_ppm  # noqa: E402

COLOURS = {
    "kitty": ((0x1C, 0x24, 0x1C), (0x9E, 0xAD, 0x8E)),
    # 11, 14, 11 % and 62, 68, 56 %, as xterm turns percent into 8 bits.
    "sixel": ((0x1C, 0x23, 0x1C), (0x9E, 0xAE, 0x8F)),
}
LCD_ANY = {c for pair in COLOURS.values() for c in pair}
BRAILLE_BACK = (0xD7, 0xD7, 0xAF)


def box_of(w, h, rgb, wanted):
    xs, ys = [], []
    for y in range(h):
        row = rgb[3 * w * y:3 * w * (y + 1)]
        for x in range(w):
            if tuple(row[3 * x:3 * x + 3]) in wanted:
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


def lcd(w, h, rgb, colours, snap, part):
    ink, back = COLOURS[colours]
    box = box_of(w, h, rgb, {ink, back})
    if box is None:
        print("FAIL: no LCD colours in the picture")
        return 1
    x0, y0, x1, y1 = box
    scale = (x1 - x0) // W
    if scale < 1 or (x1 - x0, y1 - y0) != (W * scale, H * scale):
        print("FAIL: the LCD's colours fill %d x %d pixels at %d,%d, no whole scale of "
              "640 x 200" % (x1 - x0, y1 - y0, x0, y0))
        return 1

    def pixel(x, y):
        i = 3 * (y * w + x)
        return tuple(rgb[i:i + 3])

    bad = []
    for sy in range(H):
        for sx in range(W):
            block = {pixel(x0 + sx * scale + dx, y0 + sy * scale + dy)
                     for dy in range(scale) for dx in range(scale)}
            if len(block) != 1 or not block <= {ink, back}:
                bad.append("LCD pixel %d,%d is not one square of an LCD colour: %s" %
                           (sx, sy, sorted(block)))
            elif in_part(part, sx, sy) and (block == {ink}) != snap[sy][sx]:
                bad.append("LCD pixel %d,%d: terminal %s, snapshot %s" % (
                    sx, sy, "ink" if block == {ink} else "background",
                    "ink" if snap[sy][sx] else "background"))
            if len(bad) >= 10:
                break
    if bad:
        print("FAIL: %d differences (scale %d at %d,%d); first:" % (len(bad), scale, x0, y0))
        for line in bad:
            print("  " + line)
        return 1
    print("ok: %s parts match at scale %d, LCD at %d,%d in %d x %d" % (part, scale, x0, y0, w, h))
    return 0


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    w, h, rgb = read_ppm(sys.argv[1])
    what = sys.argv[2]
    if what == "lcd" and len(sys.argv) == 6:
        return lcd(w, h, rgb, sys.argv[3], read_pbm(sys.argv[4]), sys.argv[5])
    if what in ("none", "braille"):
        left = box_of(w, h, rgb, LCD_ANY)
        if left:
            print("FAIL: LCD colours left at %d,%d to %d,%d" % left)
            return 1
        if what == "none":
            print("ok: no picture")
            return 0
        box = box_of(w, h, rgb, {BRAILLE_BACK})
        if not box or box[2] - box[0] < 600 or box[3] - box[1] < 170:
            print("FAIL: no braille block (its background at %s)" % (box,))
            return 1
        print("ok: braille at %d,%d to %d,%d" % box)
        return 0
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main())
