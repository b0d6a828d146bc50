#!/usr/bin/env python3
"""The watch's peak memory against the terminal's size: tikko --tty in pseudo-terminals of
80 x 24 (the text rendition), 330 x 55 (braille), 600 x 200 and 1000 x 300 cells, each
answering as xterm does without pictures, with an optional lap file of N laps; optionally a
second program (say, the code before a change) measured the same way in turns.

Usage: python3 bench/cellsmemory.py [TIKKO] [--before OTHER] [--laps N] [--starts N]
                                    [--sizes 80x24,330x55,...]

Each start waits for the first frame and for quiet, opens and closes the history window
three times (as bench/lapscale.py does), then reads VmHWM. Medians of the starts, in MB.
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ptyterm import FakeTerminal, Session, tty_env  # noqa: E402
from whole import F7, status_field, write_lap_file  # noqa: E402

SIZES = "80x24,330x55,600x200,1000x300"


def peak_mb(tikko, rows, cols, lapfile, work):
    s = Session([tikko, "--tty", lapfile], tty_env(work), rows, cols,
                terminal=FakeTerminal("xterm"))
    try:
        s.wait_output(quiet_s=1.0, timeout_s=60)
        for _ in range(3):
            for _ in range(2):
                t = s.send(F7)
                s.wait_output(after=t, quiet_s=0.3, timeout_s=60)
        hwm = status_field(s.pid, "VmHWM")
    finally:
        s.finish(b"\x1b[21~")
    return hwm / 1024.0 if hwm else None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tikko", nargs="?", default="build/tikko")
    ap.add_argument("--before", help="a second program, measured in turns with the first")
    ap.add_argument("--laps", type=int, default=0, help="laps in the lap file (0: none)")
    ap.add_argument("--starts", type=int, default=3)
    ap.add_argument("--sizes", default=SIZES)
    a = ap.parse_args()
    sizes = [tuple(int(n) for n in s.split("x")) for s in a.sizes.split(",")]
    programs = [("now", a.tikko)] + ([("before", a.before)] if a.before else [])
    work = tempfile.mkdtemp(prefix="tikko_cells_")
    try:
        lapfile = os.path.join(work, "laps.dat")
        if a.laps:
            write_lap_file(lapfile, a.laps)
        results = {name: {} for name, _ in programs}
        for cols, rows in sizes:
            for name, tikko in programs:
                results[name][(cols, rows)] = []
            for _ in range(a.starts):
                for name, tikko in programs:
                    if not a.laps and os.path.exists(lapfile):
                        os.remove(lapfile)
                    results[name][(cols, rows)].append(
                        peak_mb(os.path.abspath(tikko), rows, cols, lapfile, work))
        print("peak memory (VmHWM, MB, median of %d), %s laps" % (a.starts, a.laps or "no"))
        print("%-8s" % "cells" + "".join("%12s" % ("%dx%d" % s) for s in sizes))
        for name, _ in programs:
            row = []
            for s in sizes:
                v = [x for x in results[name][s] if x is not None]
                row.append("%12.2f" % statistics.median(v) if v else "%12s" % "-")
            print("%-8s" % name + "".join(row))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
