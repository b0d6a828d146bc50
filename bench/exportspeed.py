#!/usr/bin/env python3
"""The export beside `cat` of the same lap file, in one run: wall time and CPU time (user
and system, from the rusage of os.wait4) of `tikko --export csv|json FILE > /dev/null`
and of `cat FILE > /dev/null`, on the cores given (two, as CI has), medians of the runs;
optionally a second program (say, the code before a change) measured in turns with the
first.

Usage: python3 bench/exportspeed.py [TIKKO] [--before OTHER] [--laps N] [--runs N]
                                    [--cores 0,1] [--keep DIR]

TIKKO defaults to build/tikko; the lap file has 4 million laps unless --laps says
otherwise (25 bytes each, bench/whole.py's lines), written once (into DIR with --keep,
and kept there for the next run) and read once before it is measured, so that it is in
the page cache. Each round runs every command once, in the same order; the figures are
the medians over the rounds. The targets: the CSV export within 10 times `cat`'s wall
time, its CPU time at most 1.25 times its own wall time, the JSON export within 1.5
times the CSV's wall time.
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from whole import write_lap_file  # noqa: E402


def log(*what):
    print(*what, file=sys.stderr, flush=True)


def run(argv):
    """Wall and CPU milliseconds of one run of argv, standard output to /dev/null."""
    null = os.open(os.devnull, os.O_WRONLY)
    t = time.monotonic()
    pid = os.fork()
    if pid == 0:
        try:
            os.dup2(null, 1)
            os.dup2(null, 2)
            os.execvp(argv[0], argv)
        finally:
            os._exit(127)
    _, status, ru = os.wait4(pid, 0)
    wall = (time.monotonic() - t) * 1e3
    os.close(null)
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit("%s: exit status %d" % (" ".join(argv), status))
    return wall, (ru.ru_utime + ru.ru_stime) * 1e3


def fmt(v):
    return "%.0f" % v if abs(v) >= 100 else "%.1f" % v if abs(v) >= 10 else "%.2f" % v


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tikko", nargs="?", default="build/tikko")
    ap.add_argument("--before", help="another program, measured in turns with TIKKO")
    ap.add_argument("--laps", type=int, default=4000000)
    ap.add_argument("--runs", type=int, default=11)
    ap.add_argument("--cores", default="0,1", help="the cores to run on (all: every one)")
    ap.add_argument("--keep", help="directory for the lap file, kept for the next run")
    args = ap.parse_args()
    if args.cores != "all":
        # The children inherit it.
        os.sched_setaffinity(0, {int(c) for c in args.cores.split(",")})
    programs = [("after", os.path.abspath(args.tikko))]
    if args.before:
        programs.insert(0, ("before", os.path.abspath(args.before)))
    work = tempfile.mkdtemp(prefix="tikko_exportspeed_")
    try:
        files = args.keep or work
        os.makedirs(files, exist_ok=True)
        lapfile = os.path.join(files, "laps_%d.dat" % args.laps)
        if not os.path.exists(lapfile):
            log("writing", lapfile)
            write_lap_file(lapfile, args.laps)
        commands = [("cat", ["cat", lapfile])]
        for name, tikko in programs:
            for form in ("csv", "json"):
                commands.append(("%s %s" % (name, form), [tikko, "--export", form, lapfile]))
        for _, argv in commands:   # warm: the page cache, the programs
            run(argv)
        walls = {k: [] for k, _ in commands}
        cpus = {k: [] for k, _ in commands}
        for r in range(args.runs):
            for key, argv in commands:
                w, c = run(argv)
                walls[key].append(w)
                cpus[key].append(c)
            log("round %d of %d" % (r + 1, args.runs))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    wall = {k: statistics.median(v) for k, v in walls.items()}
    cpu = {k: statistics.median(v) for k, v in cpus.items()}
    # CPU over wall a run, then the median: a ratio of medians would mix runs.
    load = {k: statistics.median(c / w for c, w in zip(cpus[k], walls[k])) for k in walls}
    print("%s laps (%s bytes), cores %s, medians of %d rounds\n" % (
        "{:,}".format(args.laps), "{:,}".format(os.path.getsize(lapfile) if args.keep else
                                                args.laps * 25), args.cores, args.runs))
    print("| command > /dev/null | wall ms | CPU ms | CPU / wall | wall / cat |")
    print("|---|---|---|---|---|")
    for key, _ in commands:
        label = "cat FILE" if key == "cat" else "%s: tikko --export %s FILE" % tuple(key.split())
        print("| %s | %s | %s | %s | %s |" % (label, fmt(wall[key]), fmt(cpu[key]),
                                               fmt(load[key]), fmt(wall[key] / wall["cat"])))
    print()
    for name, _ in programs:
        csv, json = "%s csv" % name, "%s json" % name
        print("%s: csv %.1f times cat (target 10), CPU %.2f times its wall (target 1.25), "
              "json %.2f times csv (target 1.5)" % (
                  name, wall[csv] / wall["cat"], load[csv], wall[json] / wall[csv]))


if __name__ == "__main__":
    main()
