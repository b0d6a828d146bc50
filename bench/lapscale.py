#!/usr/bin/env python3
"""Long lap files through the whole program: start-up, the history window and the export
with files of 0 (empty), 100, 100 thousand, 1 million and 10 million laps (25 bytes each, up to
250 MB), beside `cat` and `wc -l` of the same file, in one run; optionally a second
program (say, the code before a change) measured the same way in turns with the first.

Usage: python3 bench/lapscale.py [TIKKO] [--before OTHER] [--starts N] [--exports N]
                                 [--sizes 0,100,...] [--keep DIR]

TIKKO defaults to build/tikko. The lap files are written once (into DIR with --keep, and
kept there for the next run) and read once before they are measured, so that they are in
the page cache; the figures are medians. For each size the starts of every program come
first, then the exports, each export to a file followed by a sync.
  start-up   tikko --tty in a pseudo-terminal (braille, 330 x 55, as bench/whole.py): from
             spawning until the whole picture below the top line is there, equal to the
             headless front end's picture of the same start (the output is taken until it
             has been quiet for 2 s, so that a slow restore is waited for).
  F7         the first F7 after that start, until the last output of the window's page.
  memory     VmHWM of that program after three openings of the window.
  export     tikko --export csv (and json) FILE, standard output to /dev/null and to a
             file in the lap files' directory; its wall time (GNU time's start and end
             included, about a millisecond) and peak memory (GNU time's maximum RSS).
  cat, wc    cat FILE > /dev/null, cat FILE | cat > /dev/null (a pipe, as the export's
             output may be), and wc -l FILE.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from whole import (F7, Layout, burst_end_ms, expected_start, full_frame_ms, session,  # noqa: E402
                   status_field, write_lap_file)


def log(*what):
    print(*what, file=sys.stderr, flush=True)


def timed(argv, stdout, work):
    """Wall milliseconds and peak memory (MB) of one run of argv. The memory is GNU time's
    (Debian's package time): a child's own ru_maxrss would count this Python process,
    from which it was forked."""
    peak = os.path.join(work, "peak.txt")
    t = time.monotonic()
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak] + argv, stdout=stdout,
                   stderr=subprocess.DEVNULL, check=True)
    ms = (time.monotonic() - t) * 1e3
    with open(peak) as f:
        return ms, int(f.read().split()[-1]) / 1024.0


def shell_ms(command):
    t = time.monotonic()
    subprocess.run(["sh", "-c", command], check=True, stdout=subprocess.DEVNULL)
    return (time.monotonic() - t) * 1e3


def med(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def fmt(v):
    if v is None:
        return "-"
    if abs(v) >= 100:
        return "%.0f" % v
    if abs(v) >= 10:
        return "%.1f" % v
    return "%.2f" % v


def run_start(tikko, layout, lapfile, expected, work):
    """bench/whole.py's start, waiting for 2 s of quiet instead of 0.5: a slow restore is
    a long quiet between the first frame and the picture."""
    s = session(tikko, layout, [lapfile], work)
    s.wait_output(quiet_s=2.0, timeout_s=60)
    full, _ = full_frame_ms(s, layout, expected["bits" if layout.pixels else "braille"])
    pages = []
    for _ in range(3):
        t = s.send(F7)
        s.wait_output(after=t, quiet_s=1.0, timeout_s=60)
        pages.append(burst_end_ms(s, t))
        t = s.send(F7)
        s.wait_output(after=t, timeout_s=60)
    hwm = status_field(s.pid, "VmHWM")
    s.finish(b"\x1b[21~")
    return {"start": full, "history": pages, "hwm": hwm}


def measure_starts(tikko, lapfile, expected, work, starts):
    layout = Layout("braille")
    r = {"start": [], "f7": [], "hwm": []}
    run_start(tikko, layout, lapfile, expected, work)   # warm: the program and the file
    for _ in range(starts):
        m = run_start(tikko, layout, lapfile, expected, work)
        r["start"].append(m["start"])
        r["f7"].append(m["history"][0] if m["history"] else None)
        r["hwm"].append(m["hwm"] / 1024.0 if m["hwm"] else None)
    return {k: med(v) for k, v in r.items()}


def measure_exports(tikko, lapfile, work, exports):
    r = {}
    out = os.path.join(os.path.dirname(lapfile), "export.out")
    for fmt_name in ("csv", "json"):
        for where in ("null", "file"):
            key = "%s_%s" % (fmt_name, where)
            times, peaks = [], []
            for _ in range(exports):
                with open(os.devnull if where == "null" else out, "wb") as f:
                    ms, mb = timed([tikko, "--export", fmt_name, lapfile], f, work)
                times.append(ms)
                peaks.append(mb)
                if where == "file":
                    r[fmt_name + "_bytes"] = os.path.getsize(out)
                    os.remove(out)
                    # What the export left for the disk to write must not slow what follows.
                    subprocess.run(["sync"], check=True)
            r[key], r[key + "_mb"] = med(times), med(peaks)
    return r


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tikko", nargs="?", default="build/tikko")
    ap.add_argument("--before", help="another program, measured in turns with TIKKO")
    ap.add_argument("--starts", type=int, default=5)
    ap.add_argument("--exports", type=int, default=3)
    ap.add_argument("--sizes", default="0,100,100000,1000000,10000000")
    ap.add_argument("--keep", help="directory for the lap files, kept for the next run")
    args = ap.parse_args()
    programs = [("after", os.path.abspath(args.tikko))]
    if args.before:
        programs.insert(0, ("before", os.path.abspath(args.before)))
    sizes = [int(s) for s in args.sizes.split(",")]
    work = tempfile.mkdtemp(prefix="tikko_lapscale_")
    files = args.keep or work
    os.makedirs(files, exist_ok=True)
    results = {}
    try:
        for lines in sizes:
            lapfile = os.path.join(files, "laps_%d.dat" % lines)
            if not os.path.exists(lapfile):
                log("writing", lapfile)
                write_lap_file(lapfile, lines)
            # The picture the start must reach, from the program measured last (all give
            # the same; the newer is quicker).
            expected = expected_start(programs[-1][1], lapfile, work)
            shell_ms("cat '%s' > /dev/null" % lapfile)
            peers = {
                "cat": med([shell_ms("cat '%s' > /dev/null" % lapfile) for _ in range(5)]),
                "cat_pipe": med([shell_ms("cat '%s' | cat > /dev/null" % lapfile)
                                 for _ in range(5)]),
                "wc": med([shell_ms("wc -l '%s'" % lapfile) for _ in range(5)]),
            }
            results[lines, "peers"] = peers
            for name, tikko in programs:
                log("%d laps: %s, starts" % (lines, name))
                results[lines, name] = measure_starts(tikko, lapfile, expected, work,
                                                      args.starts)
            for name, tikko in programs:
                log("%d laps: %s, exports" % (lines, name))
                results[lines, name].update(measure_exports(tikko, lapfile, work, args.exports))
                log("  ", {k: fmt(v) for k, v in results[lines, name].items()})
    finally:
        shutil.rmtree(work, ignore_errors=True)

    names = [n for n, _ in programs]
    rows = [("start-up to the full frame", "start", "ms"),
            ("F7 until the page is drawn", "f7", "ms"),
            ("peak memory of the watch (VmHWM)", "hwm", "MB"),
            ("--export csv > /dev/null", "csv_null", "ms"),
            ("--export csv > file", "csv_file", "ms"),
            ("peak memory of --export csv", "csv_file_mb", "MB"),
            ("--export json > /dev/null", "json_null", "ms"),
            ("--export json > file", "json_file", "ms"),
            ("peak memory of --export json", "json_file_mb", "MB")]
    head = ["laps", "measure"] + names + ["unit"]
    print("| " + " | ".join(head) + " |")
    print("|" + "---|" * len(head))
    for lines in sizes:
        for label, key, unit in rows:
            print("| %s | %s | %s | %s |" % ("{:,}".format(lines), label,
                  " | ".join(fmt(results[lines, n].get(key)) for n in names), unit))
        p = results[lines, "peers"]
        for label, key in (("cat FILE > /dev/null", "cat"), ("cat FILE | cat > /dev/null",
                           "cat_pipe"), ("wc -l FILE", "wc")):
            print("| %s | %s | %s | ms |" % ("{:,}".format(lines), label,
                      " | ".join(fmt(p[key]) for _ in names)))
    for lines in sizes:
        out = results[lines, names[-1]]
        print("\n%s laps: the csv export writes %s bytes, the json %s." % (
            "{:,}".format(lines), "{:,}".format(out["csv_bytes"]),
            "{:,}".format(out["json_bytes"])))


if __name__ == "__main__":
    main()
