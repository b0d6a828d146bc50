#!/usr/bin/env python3
"""The lap chart against the other exports: time and peak memory of tikko --export for
each format, on a lap file of 100 laps and one of 10,000,000 (250 MB), beside the time
that reading the file alone takes (cat, wc -l).

Usage: python3 bench/chart.py [TIKKO] [--repeat N] [--laps N,N] [--dir DIR]

TIKKO defaults to build/tikko. The lap files are made in DIR (a temporary directory by
default, removed at the end; a file already there of the right size is used again). Each
command runs N times (default 5) after one run that warms the page cache; the table gives
the median wall time and the largest peak resident set, as GNU time (/usr/bin/time,
Debian's package time) reports them: it starts the command from a process of its own, so
the figure is not that of Python, which a child of Python would inherit. The exports write to /dev/null, so that the figures are the export's own and not
the disk's. Prints one Markdown table on standard output; progress goes to standard error.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile


def time_text(h):
    return "%2d:%02d:%02d.%02d" % (h // 360000, h // 6000 % 60, h // 100 % 60, h % 100)


def make_lap_file(path, laps):
    """Laps of 55 to 65 seconds, totals running on, as the watch writes them."""
    if os.path.exists(path) and os.path.getsize(path) == 25 * laps:
        return
    sys.stderr.write("making %s (%d laps)\n" % (path, laps))
    with open(path, "wb") as f:
        total, chunk = 0, []
        for k in range(laps):
            lap = 5500 + (k * 7919) % 1000
            total = (total + lap) % 8640000
            chunk.append(time_text(lap) + " " + time_text(total) + "\r\n")
            if len(chunk) == 100000:
                f.write("".join(chunk).encode())
                chunk = []
        f.write("".join(chunk).encode())


GNU_TIME = "/usr/bin/time"


def run(cmd, work):
    """Wall time in seconds and peak resident set in KB of one run, output to /dev/null."""
    report = os.path.join(work, "time.txt")
    with open(os.devnull, "wb") as null:
        p = subprocess.run([GNU_TIME, "-f", "%e %M", "-o", report] + cmd, stdout=null,
                           stderr=subprocess.PIPE)
    if p.returncode != 0:
        sys.exit("%s: status %d: %s" % (" ".join(cmd), p.returncode, p.stderr.decode(errors="replace")))
    wall, peak = open(report).read().split()[-2:]
    return float(wall), int(peak)


def measure(cmd, repeat, work):
    run(cmd, work)   # the page cache, warm
    walls, peaks = [], []
    for _ in range(repeat):
        wall, peak = run(cmd, work)
        walls.append(wall)
        peaks.append(peak)
    return statistics.median(walls), max(peaks)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("tikko", nargs="?", default="build/tikko")
    ap.add_argument("--repeat", type=int, default=5)
    ap.add_argument("--laps", default="100,10000000")
    ap.add_argument("--dir")
    args = ap.parse_args()
    if not os.access(GNU_TIME, os.X_OK):
        sys.exit("bench/chart.py needs GNU time (apt-get install time)")
    tikko = os.path.abspath(args.tikko)
    work = args.dir or tempfile.mkdtemp(prefix="tikko-chart-bench-")
    os.makedirs(work, exist_ok=True)
    try:
        print("| laps | what | median time | peak memory |")
        print("|---:|---|---:|---:|")
        for laps in [int(n) for n in args.laps.split(",")]:
            path = os.path.join(work, "laps-%d.dat" % laps)
            make_lap_file(path, laps)
            rows = [("cat (reading alone)", ["cat", path]),
                    ("wc -l", ["wc", "-l", path])]
            rows += [("--export " + f, [tikko, "--export", f, path])
                     for f in ("csv", "json", "svg", "png")]
            for what, cmd in rows:
                sys.stderr.write("%d laps: %s\n" % (laps, what))
                wall, peak = measure(cmd, args.repeat, work)
                print("| {:,} | {} | {:.2f} s | {:,} KB |".format(laps, what, wall, peak))
    finally:
        if not args.dir:
            shutil.rmtree(work)


if __name__ == "__main__":
    main()
