#!/usr/bin/env python3
"""The instructions of a running frame in the real program: each build run under
cachegrind in an 80 x 24 pty answering as a terminal, its watch started with Enter and
ended with F10 after a short and after a long run; the difference of the two runs'
instructions over the difference of their frames (50 a second while the watch runs) is
what a running frame costs, its pass included, with the start and the end taken out.

Usage: python3 bench/frameinstructions.py [NAME=TIKKO ...] [--modes text,kitty,sixel]
                                          [--short 3] [--long 13]

NAME=TIKKO gives the builds to compare (default: tikko=build/tikko). The modes are the
terminals of bench/termsystem.py: text (xterm in VT420 mode, the text rendition), kitty,
and sixel (xterm in VT340 mode without XTVERSION). All runs go side by side, one process
each. Needs valgrind. Instructions are user space only, and nearly the same from run to
run.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ptyterm import FakeTerminal, Session, tty_env  # noqa: E402

ENTER, F10 = b"\r", b"\x1b[21~"
MODES = {"text": "xterm", "kitty": "kitty", "sixel": "xterm-vt340"}
FRAMES_A_SECOND = 50


def instructions(argv, terminal, seconds, out):
    """Runs argv under cachegrind with the watch running for `seconds`; returns the
    instructions and the seconds it ran."""
    work = tempfile.mkdtemp(prefix="tikko_frameinstr_")
    stats = os.path.join(work, "cachegrind.out")
    try:
        s = Session(["valgrind", "--tool=cachegrind", "--cache-sim=no",
                     "--cachegrind-out-file=" + stats] + argv + ["--tty", "laps.dat"],
                    tty_env(work), 24, 80, cwd=work, terminal=FakeTerminal(terminal))
        s.wait_output(quiet_s=1.0, timeout_s=60)
        t0 = time.monotonic()
        s.send(ENTER)
        time.sleep(seconds)
        ran = time.monotonic() - t0
        s.finish(F10, timeout_s=30)
        with open(stats) as f:
            total = next(int(line.split()[1]) for line in f if line.startswith("summary:"))
        out.append((total, ran))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("programs", nargs="*")
    ap.add_argument("--modes", default="text,kitty,sixel")
    ap.add_argument("--short", type=float, default=3)
    ap.add_argument("--long", type=float, default=13)
    a = ap.parse_args()
    if not shutil.which("valgrind"):
        sys.exit("frameinstructions.py: needs valgrind")
    here = os.path.dirname(os.path.abspath(__file__))
    programs = [p.split("=", 1) for p in a.programs] or [
        ("tikko", os.path.join(here, "..", "build", "tikko"))]
    if any(len(p) != 2 or not os.access(p[1], os.X_OK) for p in programs):
        sys.exit("frameinstructions.py: give NAME=PROGRAM for each built program")
    modes = a.modes.split(",")
    results, threads = {}, []
    for name, path in programs:
        for mode in modes:
            for seconds in (a.short, a.long):
                out = results.setdefault((name, mode, seconds), [])
                t = threading.Thread(target=instructions, args=(
                    [os.path.abspath(path)], MODES[mode], seconds, out))
                t.start()
                threads.append(t)
    for t in threads:
        t.join()
    print("Instructions of a running frame, its pass included (%g s less %g s):" %
          (a.long, a.short))
    print()
    print("| program | " + " | ".join(modes) + " |")
    print("|---|" + "---|" * len(modes))
    for name, _ in programs:
        cells = []
        for mode in modes:
            short, long_ = results[name, mode, a.short], results[name, mode, a.long]
            if not short or not long_:
                cells.append("failed")
                continue
            frames = (long_[0][1] - short[0][1]) * FRAMES_A_SECOND
            cells.append("{:,}".format(round((long_[0][0] - short[0][0]) / frames)))
        print("| %s | %s |" % (name, " | ".join(cells)))


if __name__ == "__main__":
    main()
