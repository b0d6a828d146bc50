#!/usr/bin/env python3
"""Checks a lap file: whole 25-byte lines of two time texts, and one series of laps, each
total the previous total plus the lap (modulo a day).

usage: lapfile_check.py FILE [--lines N] [--fresh]
  --lines N  the file must hold exactly N lines
  --fresh    the series starts in this file: the first total equals the first lap
"""
import re
import sys

LINE = re.compile(rb"^([ 12][0-9]):([0-5][0-9]):([0-5][0-9])\.([0-9]{2}) "
                  rb"([ 12][0-9]):([0-5][0-9]):([0-5][0-9])\.([0-9]{2})\r\n$")
DAY = 24 * 360000


def hundredths(h, m, s, c):
    return ((int(h.strip() or 0) * 60 + int(m)) * 60 + int(s)) * 100 + int(c)


def main():
    args = sys.argv[1:]
    path = args[0]
    want = int(args[args.index("--lines") + 1]) if "--lines" in args else None
    fresh = "--fresh" in args
    data = open(path, "rb").read()
    errors = []
    if len(data) % 25:
        errors.append(f"{len(data)} bytes: not whole 25-byte lines")
    total = None
    n = len(data) // 25
    for k in range(n):
        line = data[25 * k:25 * k + 25]
        m = LINE.match(line)
        if not m:
            errors.append(f"line {k + 1} is not a lap line: {line!r}")
            continue
        lap = hundredths(*m.groups()[:4])
        tot = hundredths(*m.groups()[4:])
        if lap >= DAY or tot >= DAY:
            errors.append(f"line {k + 1}: hours out of range: {line!r}")
        expect = lap if (total is None and fresh) else (None if total is None else (total + lap) % DAY)
        if expect is not None and tot != expect:
            errors.append(f"line {k + 1}: total {tot} is not the previous total plus the lap ({expect})")
        total = tot
    if want is not None and n != want:
        errors.append(f"{n} lines, not {want}")
    for e in errors[:10]:
        print(f"{path}: {e}")
    sys.exit(1 if errors else 0)


main()
