#!/usr/bin/env python3
"""Reads a screenshot of a terminal window that runs tikko.

Usage: term_shot.py SHOT.ppm lcd COLOURS SNAP.pbm PARTS
       term_shot.py SHOT.ppm none
       term_shot.py SHOT.ppm braille
       term_shot.py SHOT.ppm same OTHER.ppm
       term_shot.py SHOT.ppm sametext OTHER.ppm

lcd:      the LCD is drawn in COLOURS (kitty: the window's exact colours; sixel: the same
          in whole percent, turned into bytes rounded or cut as the terminal does), found
          where those two colours are, at a whole scale; every LCD pixel is one solid
          square and the PARTS (still or fixed, see lcd_compare.py) match the snapshot.
          Prints the scale and place.
none:     no LCD colour is anywhere: no picture is left.
braille:  no LCD colour, and a block of the braille's background (256-colour 187) at
          least 600 x 170 pixels: the braille at half size.
same:     the LCD in OTHER (found by its colours, either kind) is the one in SHOT, at
          the same place and scale, pixel for pixel below its top line.
sametext: the two windows are the same pixel for pixel but for the text rendition's top
          line: the band of rows, from the first, whose leftmost text cell is in reverse
          video (256-colour 235).
Exit code 0 when that holds, 1 (with the first differences) when not.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lcd_compare import W, H, in_part, read_pbm, read_ppm  # noqa: E402

def percent_bytes(pcts):
    """The colours a terminal may make of a colour in whole percent: each part of 255 cut
    (Konsole, mlterm) or rounded, or of 256 cut (xterm)."""
    ways = [sorted({p * 255 // 100, (p * 255 + 50) // 100, min(255, p * 256 // 100)})
            for p in pcts]
    return {(r, g, b) for r in ways[0] for g in ways[1] for b in ways[2]}


COLOURS = {
    "kitty": ({(0x1C, 0x24, 0x1C)}, {(0x9E, 0xAD, 0x8E)}),
    # 11, 14, 11 % and 62, 68, 56 %.
    "sixel": (percent_bytes((11, 14, 11)), percent_bytes((62, 68, 56))),
}
LCD_ANY = {c for pair in COLOURS.values() for side in pair for c in side}
BRAILLE_BACK = (0xD7, 0xD7, 0xAF)
TEXT_REVERSE = (0x26, 0x26, 0x26)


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


def find_lcd(w, h, rgb, colours):
    """The LCD's box and scale and its ink and background as drawn; a reason if none."""
    inks, backs = COLOURS[colours]
    box = box_of(w, h, rgb, inks | backs)
    if box is None:
        return "no LCD colours in the picture"
    x0, y0, x1, y1 = box
    scale = (x1 - x0) // W
    if scale < 1 or (x1 - x0, y1 - y0) != (W * scale, H * scale):
        return ("the LCD's colours fill %d x %d pixels at %d,%d, no whole scale of "
                "640 x 200" % (x1 - x0, y1 - y0, x0, y0))
    seen = set()
    for y in range(y0, y1):
        row = rgb[3 * (y * w + x0):3 * (y * w + x1)]
        seen.update(zip(row[0::3], row[1::3], row[2::3]))
    ink = [c for c in seen if c in inks]
    back = [c for c in seen if c in backs]
    if len(ink) > 1 or len(back) > 1:
        return "more than two LCD colours: %s" % sorted(seen)
    return x0, y0, scale, ink[0] if ink else None, back[0] if back else None


def lcd(w, h, rgb, colours, snap, part):
    found = find_lcd(w, h, rgb, colours)
    if isinstance(found, str):
        print("FAIL: " + found)
        return 1
    x0, y0, scale, ink, back = found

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


def same(w, h, rgb, other):
    """The LCD of `other` against the one of this shot."""
    ow, oh, orgb = read_ppm(other)
    found = [f for f in (find_lcd(w, h, rgb, c) for c in COLOURS) if not isinstance(f, str)]
    ofound = [f for f in (find_lcd(ow, oh, orgb, c) for c in COLOURS)
              if not isinstance(f, str)]
    if not found or not ofound:
        print("FAIL: no LCD in %s" % ("the shot" if not found else other))
        return 1
    (x0, y0, scale, _, _), (ox, oy, oscale, _, _) = found[0], ofound[0]
    if (x0, y0, scale) != (ox, oy, oscale):
        print("FAIL: the LCD at %d,%d scale %d, in %s at %d,%d scale %d" % (
            x0, y0, scale, other, ox, oy, oscale))
        return 1
    for y in range(y0 + 10 * scale, y0 + H * scale):
        a = rgb[3 * (y * w + x0):3 * (y * w + x0 + W * scale)]
        b = orgb[3 * (y * ow + ox):3 * (y * ow + ox + W * scale)]
        if a != b:
            x = next(i for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3]) // 3
            print("FAIL: LCD pixel %d,%d differs" % (x // scale, (y - y0) // scale))
            return 1
    print("ok: the same LCD at %d,%d, scale %d" % (x0, y0, scale))
    return 0


def same_text(w, h, rgb, other):
    """The windows alike but for the text rendition's top line."""
    ow, oh, orgb = read_ppm(other)
    if (w, h) != (ow, oh):
        print("FAIL: windows of %d x %d and %d x %d" % (w, h, ow, oh))
        return 1
    box = box_of(w, h, orgb, {TEXT_REVERSE, BRAILLE_BACK})
    if box is None:
        print("FAIL: no text rendition in %s" % other)
        return 1
    x0, top = box[0], box[1]

    def reverse(y):
        return tuple(orgb[3 * (y * w + x0):3 * (y * w + x0) + 3]) == TEXT_REVERSE
    bottom = top
    while bottom < h and reverse(bottom):
        bottom += 1
    if bottom == top:
        print("FAIL: the top line is not in reverse video at %d,%d" % (x0, top))
        return 1
    for y in list(range(0, top)) + list(range(bottom, h)):
        a, b = rgb[3 * w * y:3 * w * (y + 1)], orgb[3 * w * y:3 * w * (y + 1)]
        if a != b:
            x = next(i for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3]) // 3
            print("FAIL: pixel %d,%d differs (the top line is rows %d to %d)" % (
                x, y, top, bottom - 1))
            return 1
    print("ok: the same but for the top line (rows %d to %d)" % (top, bottom - 1))
    return 0


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    w, h, rgb = read_ppm(sys.argv[1])
    what = sys.argv[2]
    if what == "same" and len(sys.argv) == 4:
        return same(w, h, rgb, sys.argv[3])
    if what == "sametext" and len(sys.argv) == 4:
        return same_text(w, h, rgb, sys.argv[3])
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
