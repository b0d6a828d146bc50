#!/usr/bin/env python3
"""The running watch beside the least a program does for 50 frames a second in a terminal
(build/bench/term_loop: 12 bytes a frame), all at the same time in one run:

  xterm   the whole system in a real xterm -ti vt340 (DejaVu Sans Mono 10, 80 x 24), each
          program in an xterm of its own under an Xvfb of its own: the CPU of the program,
          of xterm and of Xvfb, and their sum
  pty     the program alone in an 80 x 24 pseudo-terminal whose far end answers as kitty,
          as xterm in VT340 mode (bench/ptyterm.py's FakeTerminal, without XTVERSION: a
          sixel terminal the program does not know) or as xterm in VT420 mode (the text
          rendition); its CPU beside the loop's in the same set-up
  replay  xterm's own cost of a frame, free of the wake-ups' noise: each program's output
          over 500 running frames (10 s) is recorded in a pty answering as xterm 379 in VT340
          mode (tests/terminal_fakes.py, with XTVERSION), then written into a real xterm as
          fast as it reads, --frames of them (the 500 over and over); the CPU of xterm and
          of Xvfb per frame, beyond what the first frame alone costs them, medians over N
          replays (with --callgrind, xterm's
          instructions per frame under callgrind instead; its memset counts nearly a byte
          an instruction there, so the figure mostly counts the bytes xterm clears)

Usage: python3 bench/termsystem.py [NAME=TIKKO ...] [--seconds S] [--repeat N]
                                   [--cpus GROUPS] [--parts xterm,pty,replay]
                                   [--pty-modes kitty,sixel,text] [--frames F] [--callgrind]

NAME=TIKKO gives the programs to compare (default: tikko=build/tikko). In each run the loop
and every program run side by side over the same S seconds (default 10), so that the
machine's load falls on all of them alike; each is pinned with taskset to a group of CPUs
of its own (--cpus, default 2,3/4,5/6,7/8,9: groups split by "/"), the groups taking turns
from run to run. The watch is started (F3 in xterm, Enter in the pty) 2 s before. CPU is
the scheduler's count (/proc/PID/task/*/schedstat, in nanoseconds) as a share of one core.
Figures are medians over N runs (default 5); a ratio is the median of the runs' ratios to
the loop beside it.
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
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from ptyterm import FakeTerminal, Session, tty_env  # noqa: E402
import terminal_fakes  # noqa: E402
from whole import all_threads_ns, fmt, start_xvfb  # noqa: E402

ENTER, F10 = b"\r", b"\x1b[21~"
XTERM = ["xterm", "-ti", "vt340", "-fa", "DejaVu Sans Mono", "-fs", "10", "-geometry", "80x24"]
PTY_MODES = {"kitty": "kitty", "sixel": "xterm-vt340", "text": "xterm"}


def log(*what):
    print(*what, file=sys.stderr, flush=True)


def pinned(argv, cpus):
    return ["taskset", "-c", cpus] + argv if cpus else argv


def cpu_over(pids, seconds):
    """Each process's share of one core (all its threads) over the same `seconds`."""
    t0, a = time.monotonic(), [all_threads_ns(p) for p in pids]
    time.sleep(seconds)
    t1, b = time.monotonic(), [all_threads_ns(p) for p in pids]
    return [100.0 * (y - x) / 1e9 / (t1 - t0) for x, y in zip(a, b)]


def child_of(pid, timeout_s=10):
    """The first child of `pid` (xterm's program)."""
    end = time.monotonic() + timeout_s
    while time.monotonic() < end:
        try:
            with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
                kids = f.read().split()
            if kids:
                return int(kids[0])
        except OSError:
            pass
        time.sleep(0.05)
    return None


class InXterm:
    """A program in an xterm under an Xvfb of its own, all pinned to `cpus`."""

    def __init__(self, argv, cpus):
        self.work = tempfile.mkdtemp(prefix="tikko_termsystem_")
        self.term = None
        self.xvfb, display = start_xvfb(self.work)
        if self.xvfb is None:
            return
        if cpus:
            subprocess.run(["taskset", "-a", "-p", "-c", cpus, str(self.xvfb.pid)],
                           stdout=subprocess.DEVNULL)
        self.env = dict(os.environ, DISPLAY=display, HOME=self.work, LANG="C.UTF-8",
                        TERM="xterm")
        for k in ("NO_COLOR", "TIKKO_GRAPHICS", "TMUX", "STY", "KITTY_WINDOW_ID"):
            self.env.pop(k, None)
        self.title = "termsystem-%d-%s" % (os.getpid(), os.path.basename(self.work))
        self.term = subprocess.Popen(pinned(XTERM + ["-T", self.title, "-e"] + argv, cpus),
                                     env=self.env, cwd=self.work, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)

    def ready(self):
        """The window's id once it shows, and the program's pid; None when it did not."""
        if self.term is None:
            return None
        for _ in range(150):
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                  "^%s$" % self.title], env=self.env, capture_output=True,
                                 text=True).stdout.split()
            if out:
                self.wid = out[0]
                self.prog = child_of(self.term.pid)
                return self.prog and self.wid
            time.sleep(0.1)
        return None

    def key(self, key):
        subprocess.run(["xdotool", "windowfocus", "--sync", self.wid], env=self.env, timeout=10)
        subprocess.run(["xdotool", "key", key], env=self.env, timeout=10)

    def pids(self):
        return [self.prog, self.term.pid, self.xvfb.pid]

    def stop(self):
        if self.term:
            self.term.terminate()
            try:
                self.term.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.term.kill()
                self.term.wait()
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait()
        shutil.rmtree(self.work, ignore_errors=True)


def xterm_run(systems, groups, seconds):
    """Each (argv, start key) in an xterm of its own, measured together: a list of
    {program, xterm, xvfb, system}, None for one that did not come up."""
    running = [InXterm(argv, groups[i % len(groups)]) for i, (argv, _) in enumerate(systems)]
    try:
        ok = [bool(r.ready()) for r in running]
        time.sleep(1.5)
        for r, (_, key), good in zip(running, systems, ok):
            if good and key:
                r.key(key)
        time.sleep(2.0)
        pids = [p for r, good in zip(running, ok) if good for p in r.pids()]
        cpu = iter(cpu_over(pids, seconds))
        out = []
        for good in ok:
            if not good:
                out.append(None)
                continue
            p, x, v = next(cpu), next(cpu), next(cpu)
            out.append({"program": p, "xterm": x, "xvfb": v, "system": p + x + v})
        return out
    finally:
        for r in running:
            r.stop()


def pty_run(systems, terminal, groups, seconds):
    """Each (argv, start key) alone in an 80 x 24 pty answering as `terminal`, measured
    together: a list of {program, bps}."""
    works, sessions = [], []
    try:
        for i, (argv, _) in enumerate(systems):
            works.append(tempfile.mkdtemp(prefix="tikko_termsystem_"))
            sessions.append(Session(pinned(argv, groups[i % len(groups)]), tty_env(works[-1]),
                                    24, 80, cwd=works[-1], terminal=FakeTerminal(terminal)))
        for s in sessions:
            s.wait_output(quiet_s=0.5)
        for s, (_, key) in zip(sessions, systems):
            if key:
                s.send(key)
        time.sleep(2.0)
        n0 = [len(s.chunks) for s in sessions]
        t0 = time.monotonic()
        cpu = cpu_over([s.pid for s in sessions], seconds)
        wall = time.monotonic() - t0
        return [{"program": c, "bps": sum(len(b) for _, b in s.chunks[n:]) / wall}
                for c, s, n in zip(cpu, sessions, n0)]
    finally:
        for s, (_, key) in zip(sessions, systems):
            s.finish(F10 if key else b"q")
        for w in works:
            shutil.rmtree(w, ignore_errors=True)


RECORDED = 500   # running frames recorded for a replay

# The replay's writer, run by xterm: the first frame, then `count` running frames, then a
# cursor report asked and awaited, so that xterm has taken everything before it ends.
PLAYER = r"""
import os, sys, termios
frames = open(sys.argv[1], "rb").read().split(b"\0")
count = int(sys.argv[2])
attr = termios.tcgetattr(0)
attr[3] &= ~(termios.ICANON | termios.ECHO)
termios.tcsetattr(0, termios.TCSANOW, attr)
def put(b):
    while b:
        b = b[os.write(1, b):]
put(frames[0])
for k in range(count):
    put(frames[1 + k % (len(frames) - 1)])
put(b"\x1b[6n")
while os.read(0, 1) != b"R":
    pass
"""


def record(argv, frames, work):
    """The program's output in a pty answering as xterm 379 in VT340 mode: the whole of it
    up to the running watch's first frame, then that many running frames, each the bytes
    of one read (NUL between them); None when it did not run."""
    s = Session(argv, tty_env(work), 24, 80, cwd=work,
                terminal=terminal_fakes.FakeTerminal("xterm-vt340"))
    try:
        if not s.wait_output(quiet_s=0.5):
            return None
        time.sleep(0.5)
        n0 = len(s.chunks)
        s.send(ENTER)
        end = time.monotonic() + 10 + frames / 25
        while len(s.chunks) < n0 + 10 + frames and time.monotonic() < end:
            time.sleep(0.05)
        chunks = [b for _, b in s.chunks]
    finally:
        s.finish(F10)
    run = chunks[n0 + 10:n0 + 10 + frames]
    if len(run) < frames:
        return None
    # The start of the running frames: everything up to them, the watch started.
    return b"".join(chunks[:n0 + 10]) + b"\0" + b"\0".join(run)


def replay_once(path, count, cpus, callgrind, work):
    """xterm's CPU (or instructions) and Xvfb's for the replay of `count` frames."""
    xvfb, display = start_xvfb(work)
    if xvfb is None:
        return None
    try:
        if cpus:
            subprocess.run(["taskset", "-a", "-p", "-c", cpus, str(xvfb.pid)],
                           stdout=subprocess.DEVNULL)
        env = dict(os.environ, DISPLAY=display, LANG="C.UTF-8")
        out = os.path.join(work, "callgrind.out")
        pre = ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out] if callgrind else []
        player = os.path.join(work, "player.py")
        with open(player, "w") as f:
            f.write(PLAYER)
        a = all_threads_ns(xvfb.pid)
        term = subprocess.Popen(pinned(pre + XTERM + ["-e", sys.executable, player, path,
                                                      str(count)], cpus),
                                env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, _, usage = os.wait4(term.pid, 0)
        v = (all_threads_ns(xvfb.pid) - a) / 1e9
        if callgrind:
            with open(out) as f:
                x = max(int(line.split()[1]) for line in f
                        if line.startswith(("summary:", "totals:")))
        else:
            x = usage.ru_utime + usage.ru_stime
        return x, v
    finally:
        xvfb.terminate()
        xvfb.wait()


def med(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def ratio(runs, loop, key):
    return med(r[key] / l[key] for r, l in zip(runs, loop) if r and l and l[key] > 0)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("programs", nargs="*")
    ap.add_argument("--seconds", type=float, default=10)
    ap.add_argument("--repeat", type=int, default=5)
    ap.add_argument("--cpus", default="2,3/4,5/6,7/8,9")
    ap.add_argument("--parts", default="xterm,pty",
                    help="of xterm,pty,replay (the replay only when asked)")
    ap.add_argument("--pty-modes", default=",".join(PTY_MODES),
                    help="the pty's terminals (%s)" % ",".join(PTY_MODES))
    ap.add_argument("--frames", type=int, default=5000, help="running frames a replay")
    ap.add_argument("--callgrind", action="store_true",
                    help="replay: xterm's instructions under callgrind, not its CPU")
    ap.add_argument("--loop", default=os.path.join(here, "..", "build", "bench", "term_loop"))
    a = ap.parse_args()
    programs = [p.split("=", 1) for p in a.programs] or [
        ("tikko", os.path.join(here, "..", "build", "tikko"))]
    if any(len(p) != 2 or not os.access(p[1], os.X_OK) for p in programs):
        sys.exit("termsystem.py: give NAME=PROGRAM for each built program")
    loop = os.path.abspath(a.loop)
    if not os.access(loop, os.X_OK):
        sys.exit("termsystem.py: no loop at %s (build first)" % loop)
    parts = a.parts.split(",")
    pty_modes = {m: PTY_MODES[m] for m in a.pty_modes.split(",")}
    groups = a.cpus.split("/") if a.cpus else [""]
    names = ["term_loop"] + [n for n, _ in programs]
    log("load %s; %d runs of %g s; CPUs %s" % (
        " ".join(open("/proc/loadavg").read().split()[:3]), a.repeat, a.seconds, a.cpus or "any"))

    def turn(k):
        # The groups take turns: in run k, system i has group i + k.
        return groups[k % len(groups):] + groups[:k % len(groups)]

    def lap_file(path):
        # Each program its own lap file, in the directory it starts in.
        return [os.path.abspath(path), "--tty", "laps.dat"]

    if "xterm" in parts and all(shutil.which(t) for t in ("Xvfb", "xterm", "xdotool")):
        systems = [([loop], None)] + [(lap_file(p), "F3") for _, p in programs]
        runs = {n: [] for n in names}
        for k in range(a.repeat):
            for n, r in zip(names, xterm_run(systems, turn(k), a.seconds)):
                runs[n].append(r)
                log("run %d, xterm, %s: %s" % (k + 1, n, r and " ".join(
                    "%s %.2f" % kv for kv in r.items())))
        print("The whole system in xterm -ti vt340 at 80 x 24 under Xvfb, %% of a core, "
              "medians of %d runs of %g s:" % (a.repeat, a.seconds))
        print()
        print("| program | it | xterm | Xvfb | the three | the three, to the loop's |")
        print("|---|---|---|---|---|---|")
        for n in names:
            rs = runs[n]
            print("| %s | %s | %s | %s | %s | %s |" % (
                n, *(fmt(med(r[k] for r in rs if r)) for k in ("program", "xterm", "xvfb",
                                                                "system")),
                fmt(ratio(rs, runs["term_loop"], "system"))))
        print()

    if "pty" in parts:
        systems = [([loop], None)] + [(lap_file(p), ENTER) for _, p in programs]
        runs = {}
        for k in range(a.repeat):
            for mode, terminal in pty_modes.items():
                for n, r in zip(names, pty_run(systems, terminal, turn(k), a.seconds)):
                    runs.setdefault((n, mode), []).append(r)
                log("run %d, pty, %s: %s" % (k + 1, mode, " ".join(
                    "%s %.3f" % (n, runs[n, mode][-1]["program"]) for n in names)))
        print("The program alone in an 80 x 24 pty, %% of a core, medians of %d runs of %g s:" %
              (a.repeat, a.seconds))
        print()
        print("| program | terminal | CPU | output, KB/s | CPU, to the loop's |")
        print("|---|---|---|---|---|")
        for mode in pty_modes:
            for n in names:
                rs = runs[n, mode]
                print("| %s | %s | %s | %s | %s |" % (
                    n, mode, fmt(med(r["program"] for r in rs)),
                    fmt(med(r["bps"] / 1000 for r in rs)),
                    fmt(ratio(rs, runs["term_loop", mode], "program"))))


    if "replay" in parts and all(shutil.which(t) for t in ("Xvfb", "xterm")):
        work = tempfile.mkdtemp(prefix="tikko_termsystem_")
        try:
            paths = {}
            for n, p in programs:
                home = os.path.join(work, n)
                os.mkdir(home)
                data = record(lap_file(p), RECORDED, home)
                if data is None:
                    sys.exit("termsystem.py: %s gave no %d running frames" % (n, RECORDED))
                paths[n] = os.path.join(work, n + ".frames")
                with open(paths[n], "wb") as f:
                    f.write(data)
            runs = {n: [] for n, _ in programs}
            for k in range(a.repeat):
                for i, (n, _) in enumerate(programs):
                    cpus = turn(k)[i % len(groups)]
                    one = replay_once(paths[n], 0, cpus, a.callgrind, work)
                    full = replay_once(paths[n], a.frames, cpus, a.callgrind, work)
                    if one and full:
                        runs[n].append([(y - x) / a.frames for x, y in zip(one, full)])
                        log("run %d, replay, %s: xterm %.4g, Xvfb %.4g a frame" % (
                            k + 1, n, *runs[n][-1]))
        finally:
            shutil.rmtree(work, ignore_errors=True)
        what = "instructions" if a.callgrind else "CPU in µs"
        scale = 1 if a.callgrind else 1e6
        print("%d running frames recorded as xterm 379 in VT340 mode takes them, %d of them "
              "replayed into xterm -ti vt340 at 80 x 24 as fast as it reads; %s a frame, "
              "medians of %d replays (lowest to highest):" % (RECORDED, a.frames, what,
                                                              a.repeat))
        print()
        print("| program | xterm | Xvfb |")
        print("|---|---|---|")
        for n, _ in programs:
            rs = runs[n]
            cells = []
            for j in range(2):
                vs = sorted(r[j] * scale for r in rs)
                cells.append("%.4g (%.4g to %.4g)" % (med(vs), vs[0], vs[-1]) if vs else "-")
            if a.callgrind:
                cells[1] = "-"
            print("| %s | %s | %s |" % (n, *cells))


if __name__ == "__main__":
    main()
