#!/usr/bin/env python3
"""The first frame at start: from spawning `tikko --graphics text LAPFILE` in an 80 x 24
pseudo-terminal until the last lap's total shows in its output, beside `cat LAPFILE` in
the same kind of pty until the same total, in turns in one run; optionally a second
program (say, the code before a change) measured the same way in the same turns.

Usage: python3 bench/firstframe.py [TIKKO] [--before OTHER] [--starts N] [--laps N]
                                   [--answering]

TIKKO defaults to build/tikko. The lap file (100 laps by default, 25 bytes each, as
bench/whole.py writes it) is written once and read once before the runs, so that it is in
the page cache. Each run is a fresh pty read as fast as it writes (bench/ptyterm.py's
Session); the time is that of the read that brought the total's last byte. With
--answering the far end answers the queries as xterm does, and tikko runs without
--graphics, so that the round of queries comes before the first frame. Prints medians of
N starts (7 by default) and each program's ratio to cat's median.
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ptyterm import FakeTerminal, Session, tty_env  # noqa: E402
from whole import write_lap_file  # noqa: E402

F10 = b"\x1b[21~"


def shown_ms(s, needle, timeout_s=10):
    """Milliseconds from the spawn until the read that completed `needle`; None if it did
    not come within timeout_s."""
    end = time.monotonic() + timeout_s
    seen = 0
    while time.monotonic() < end:
        chunks = list(s.chunks)
        if len(chunks) > seen:
            data = b"".join(b for _, b in chunks)
            at = data.find(needle)
            if at >= 0:
                last = at + len(needle)
                size = 0
                for t, b in chunks:
                    size += len(b)
                    if size >= last:
                        return (t - s.t_spawn) / 1e6
            seen = len(chunks)
        time.sleep(0.002)
    return None


def one_start(argv, work, needle, answering, quit_keys):
    s = Session(argv, tty_env(work), 24, 80, cwd=work,
                terminal=FakeTerminal("xterm") if answering else None)
    ms = shown_ms(s, needle)
    s.finish(quit_keys)
    return ms


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tikko", nargs="?", default="build/tikko")
    ap.add_argument("--before")
    ap.add_argument("--starts", type=int, default=7)
    ap.add_argument("--laps", type=int, default=100)
    ap.add_argument("--answering", action="store_true")
    a = ap.parse_args()
    work = tempfile.mkdtemp(prefix="tikko_firstframe_")
    try:
        lapfile = os.path.join(work, "laps.dat")
        write_lap_file(lapfile, a.laps)
        with open(lapfile, "rb") as f:
            total = f.read().splitlines()[-1].split()[-1]
        mode = [] if a.answering else ["--graphics", "text"]
        programs = [("cat", ["cat", lapfile], None)]
        for name, exe in (("tikko", a.tikko), ("before", a.before)):
            if exe:
                programs.append((name, [os.path.abspath(exe)] + mode + [lapfile], F10))
        times = {name: [] for name, _, _ in programs}
        for k in range(a.starts):
            for name, argv, keys in programs:
                ms = one_start(argv, work, total, a.answering and keys, keys)
                if ms is None:
                    print("%s: the last lap's total %r did not come" % (name, total),
                          file=sys.stderr)
                    return 1
                times[name].append(ms)
        cat = statistics.median(times["cat"])
        print("| %d laps, 80 x 24%s | median ms | x cat | all (ms) |" %
              (a.laps, ", answering as xterm" if a.answering else ", --graphics text"))
        print("|---|---|---|---|")
        for name, _, _ in programs:
            m = statistics.median(times[name])
            print("| %s | %.2f | %.2f | %s |" % (name, m, m / cat,
                                                 " ".join("%.1f" % v for v in times[name])))
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
