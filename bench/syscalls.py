#!/usr/bin/env python3
"""The system calls of a running watch, by kind.

    python3 bench/syscalls.py [build/tikko] [--seconds 5] [--files 300] [--repeat 3]
                              [--graphics text] [--setup]

Starts the watch in a pseudo-terminal (as `tikko --graphics text` in a terminal window)
with a home directory of its own that holds FILES files and no `_DAT/SETUP.ENV` (with
--setup: one, so that it is found at once), made some seconds before the start, starts it
with F3, then counts its system
calls with `strace -f -c` attached for SECONDS while it runs, and ends it with F10. Prints
each kind's count in every run, the median, and the three the setup file's lookup makes
(getdents64, openat, newfstatat). Needs strace.
"""
import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ptyterm import Session, tty_env  # noqa: E402

F3 = b"\x1bOR"
F10 = b"\x1b[21~"
WATCHED = ("getdents64", "openat", "newfstatat")
SETTLE_S = 3.5


def strace_counts(path):
    """{syscall: calls} from strace -c's table."""
    counts = {}
    with open(path) as f:
        for line in f:
            m = re.match(r"\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)\s+(?:\d+\s+)?(\w+)\s*$", line)
            if m and m.group(2) != "total":
                counts[m.group(2)] = int(m.group(1))
    return counts


def one_run(tikko, seconds, files, graphics, setup):
    work = tempfile.mkdtemp(prefix="tikko-syscalls-")
    try:
        home = os.path.join(work, "home")
        os.mkdir(home)
        for i in range(files):
            open(os.path.join(home, "file%03d.txt" % i), "w").close()
        if setup:
            os.mkdir(os.path.join(home, "_DAT"))
            with open(os.path.join(home, "_DAT", "SETUP.ENV"), "wb") as f:
                f.write(bytes(12) + bytes([5, 0, 2]) + bytes(17))
        # A home directory as a user's: not changed in the last seconds, which the
        # lookup cannot yet tell from one that changes.
        time.sleep(SETTLE_S)
        env = tty_env(home)
        env["XDG_RUNTIME_DIR"] = os.path.join(work, "xdg")
        os.mkdir(env["XDG_RUNTIME_DIR"], 0o700)
        env.pop("TIKKO_DRIVE_C", None)
        s = Session([tikko, "--graphics", graphics, "L.DAT"], env, 25, 80, cwd=work)
        if not s.wait_output(quiet_s=0.2):
            s.finish()
            raise SystemExit("the watch drew nothing")
        s.send(F3)
        time.sleep(0.3)
        # The shell that changed directory became the program.
        pid = s.pid
        out = os.path.join(work, "strace.txt")
        tracer = subprocess.Popen(["strace", "-f", "-c", "-o", out, "-p", str(pid)],
                                  stderr=subprocess.PIPE, text=True)
        # strace says when it is attached; the count runs from then.
        attached = tracer.stderr.readline()
        if "attached" not in attached:
            tracer.kill()
            s.finish()
            raise SystemExit("strace did not attach: " + attached.strip())
        time.sleep(seconds)
        tracer.send_signal(signal.SIGINT)
        tracer.wait(10)
        status = s.finish(F10)
        if status != 0:
            raise SystemExit("the watch ended with status %r" % status)
        return strace_counts(out)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("tikko", nargs="?", default="build/tikko")
    ap.add_argument("--seconds", type=float, default=5)
    ap.add_argument("--files", type=int, default=300)
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--graphics", default="text")
    ap.add_argument("--setup", action="store_true")
    a = ap.parse_args()
    if not shutil.which("strace"):
        raise SystemExit("strace is not installed")
    tikko = os.path.abspath(a.tikko)
    runs = [one_run(tikko, a.seconds, a.files, a.graphics, a.setup) for _ in range(a.repeat)]
    kinds = sorted(set().union(*runs), key=lambda k: -statistics.median(r.get(k, 0) for r in runs))
    print("%s --graphics %s, running, %g s, %d files in HOME, %s" %
          (a.tikko, a.graphics, a.seconds, a.files,
           "a setup file" if a.setup else "no setup file"))
    print("%-20s %s  median" % ("system call", " ".join("%7s" % ("run %d" % (i + 1))
                                                       for i in range(len(runs)))))
    for k in kinds:
        row = [r.get(k, 0) for r in runs]
        print("%-20s %s  %6g" % (k, " ".join("%7d" % v for v in row), statistics.median(row)))
    totals = [sum(r.values()) for r in runs]
    print("%-20s %s  %6g" % ("all", " ".join("%7d" % v for v in totals),
                             statistics.median(totals)))
    print("setup lookup: " + ", ".join("%s %g" % (k, statistics.median(r.get(k, 0) for r in runs))
                                       for k in WATCHED))


if __name__ == "__main__":
    main()
