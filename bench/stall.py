#!/usr/bin/env python3
"""A terminal that does not take the output: how late keys are recorded, and how long F10
and SIGTERM take, for one or more builds of tikko side by side in one run.

For each program and case the watch starts, the terminal stalls at 1 s (its output
stopped with tcflow TCOOFF, or read at 1,000 bytes a second, or at 32 kbit/s), splits are
typed at 2, 4, 6, 8 and 10 s, and F10 at 11 s; the table gives the error of each recorded
total against the moment its key was typed (by this script's clock) and how long F10
took to end the program. Then a short one: output stopped at 1 s, Space at 1.5 s,
SIGTERM at 2.5 s. A program still running 20 s after F10 or SIGTERM is killed ("> 20 s").
With --minute, memory over a minute of a terminal that never reads (VmRSS, braille view at
full size, the largest output). With --window, the same splits in the desktop window
under Xvfb (xdotool types them), at its opening size and at 7680 x 2400 (the LCD at scale
12): a key there is read when the frame being drawn is done. With --huge, what the
pictures cost on a terminal of 500 x 200 cells that says its cells are 199 x 399 pixels.

Usage: bench/stall.py [--minute] [--window] [--huge] NAME=TIKKO...
       e.g. bench/stall.py before=/tmp/stall-before/build/tikko after=build/tikko
"""
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ptyterm  # noqa: E402
from ptyterm import FakeTerminal, Session, tty_env  # noqa: E402

ENTER, SPACE, F10 = b"\r", b" ", b"\x1b[21~"
GIVE_UP_S = 20
VIEWS = {
    "text": (["--graphics", "text"], 24, 80),
    "braille": (["--graphics", "braille"], 50, 320),
}


def hundredths(text):
    h, m, s = text.strip().split(":")
    return (int(h) * 3600 + int(m) * 60) * 100 + round(float(s) * 100)


def laps(d):
    try:
        with open(os.path.join(d, "laps.dat"), newline="") as f:
            return [line for line in f.read().split("\r\n") if line]
    except OSError:
        return []


def rss_kb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def start(tikko, work, name, view):
    d = os.path.join(work, name)
    os.mkdir(d)
    args, rows, cols = VIEWS[view]
    s = Session([tikko, "--tty"] + args + ["laps.dat"], tty_env(d), rows, cols, cwd=d)
    s.wait_output(timeout_s=20)
    return d, s


def stall(s, how):
    if how == "stopped":
        s.stop_output()
    elif how == "never":
        s.stop_reading()
    else:
        s.read_slowly(how)


def end(s, how):
    """Seconds from F10 or SIGTERM to the end, or None when it had not ended by GIVE_UP_S."""
    t = time.monotonic()
    if how == "F10":
        s.send(F10)
    else:
        os.kill(s.pid, signal.SIGTERM)
    while s.alive() and time.monotonic() - t < GIVE_UP_S:
        time.sleep(0.005)
    took = time.monotonic() - t if not s.alive() else None
    s.start_reading()
    s.read_slowly(None)
    try:
        s.start_output()
    except OSError:
        pass
    s.finish(timeout_s=1)
    return took


def at(t0, seconds):
    delay = t0 / 1e9 + seconds - time.monotonic()
    if delay > 0:
        time.sleep(delay)


def splits_case(tikko, work, name, view, how):
    d, s = start(tikko, work, name, view)
    t0 = s.send(ENTER)
    at(t0, 1.0)
    stall(s, how)
    typed = []
    for k in (2, 4, 6, 8, 10):
        at(t0, k)
        typed.append(s.send(SPACE))
    at(t0, 11)
    took = end(s, "F10")
    got = laps(d)
    errors = []
    for k, t in enumerate(typed):
        if k < len(got):
            errors.append("%+.2f" % (hundredths(got[k][12:23]) / 100 - (t - t0) / 1e9))
        else:
            errors.append("lost")
    return errors, took


def short_case(tikko, work, name):
    d, s = start(tikko, work, name, "text")
    t0 = s.send(ENTER)
    at(t0, 1.0)
    s.stop_output()
    at(t0, 1.5)
    t = s.send(SPACE)
    at(t0, 2.5)
    took = end(s, "SIGTERM")
    got = laps(d)
    split = "%s (typed at %.2f)" % (got[0][12:23].strip(), (t - t0) / 1e9) if got else "lost"
    return split, took, len(got)


def memory_case(tikko, work, name):
    d, s = start(tikko, work, name, "braille")
    s.send(ENTER)
    time.sleep(1.0)
    s.stop_reading()
    for _ in range(4):
        os.kill(s.pid, signal.SIGCONT)
        time.sleep(0.05)
    time.sleep(2.0)
    first = rss_kb(s.pid)
    time.sleep(60)
    last = rss_kb(s.pid)
    took = end(s, "SIGTERM")
    return first, last, took


def window_case(tikko, work, name, size):
    """Splits every 0.7 s in the window at `size`; the errors in ms."""
    d = os.path.join(work, name)
    os.mkdir(d)
    w, h = size
    display = ":%d" % (90 + os.getpid() % 100)
    x = subprocess.Popen(["Xvfb", display, "-screen", "0", "%dx%dx24" % (w + 64, h + 64),
                          "-nolisten", "tcp"], stderr=subprocess.DEVNULL)
    env = dict(os.environ, DISPLAY=display)
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("SDL_VIDEODRIVER", None)
    try:
        time.sleep(1.0)
        p = subprocess.Popen([tikko, "--window", "laps.dat"], cwd=d, env=env)
        wid = None
        for _ in range(200):
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Tikko"],
                               env=env, capture_output=True, text=True)
            if r.stdout.strip():
                wid = r.stdout.split()[0]
                break
            time.sleep(0.05)
        if not wid:
            p.kill()
            return "no window"
        subprocess.run(["xdotool", "windowsize", "--sync", wid, str(w), str(h)], env=env)
        subprocess.run(["xdotool", "windowfocus", "--sync", wid], env=env)
        time.sleep(1.0)

        def key(k):
            t = time.monotonic()
            subprocess.run(["xdotool", "key", "--delay", "0", k], env=env)
            return t
        t0 = key("Return")
        typed = []
        for k in range(1, 11):
            while time.monotonic() < t0 + 0.7 * k:
                time.sleep(0.001)
            typed.append(key("space"))
        time.sleep(0.3)
        key("F10")
        p.wait(timeout=20)
    finally:
        x.terminate()
        x.wait()
    got = laps(d)
    return " ".join("%+.0f" % ((hundredths(line[12:23]) / 100 - (t - t0)) * 1000)
                    for line, t in zip(got, typed))


class HugeSession(Session):
    """The window's size in pixels does not fit the ioctl's 16 bits: the cells come from
    the fake terminal's answer alone."""

    def _winsize(self, rows, cols):
        self.terminal.size = (rows, cols)
        return struct.pack("HHHH", rows, cols, 0, 0)


def huge_case(tikko, work, name, terminal):
    """Bytes of the first frame, and a second of the running watch."""
    ptyterm.TERMINALS["huge-" + terminal] = dict(ptyterm.TERMINALS[terminal], cell=(199, 399),
                                                  cell_report=True)
    d = os.path.join(work, name)
    os.mkdir(d)
    s = HugeSession([tikko, "--tty", "laps.dat"], tty_env(d), 200, 500, cwd=d,
                    terminal=FakeTerminal("huge-" + terminal))
    s.wait_output(quiet_s=2, timeout_s=120)
    first = sum(len(b) for _, b in list(s.chunks))
    s.send(ENTER)
    time.sleep(2.0)
    n0, t0 = sum(len(b) for _, b in list(s.chunks)), time.monotonic()
    time.sleep(4.0)
    n1, t1 = sum(len(b) for _, b in list(s.chunks)), time.monotonic()
    s.finish(F10, timeout_s=60)
    return first, (n1 - n0) / (t1 - t0)


def seconds(took):
    return "> %d s" % GIVE_UP_S if took is None else "%.2f s" % took


def main():
    args = sys.argv[1:]
    minute = "--minute" in args
    window = "--window" in args
    huge = "--huge" in args
    programs = [a.split("=", 1) for a in args if not a.startswith("--")]
    if not programs or any(len(p) != 2 for p in programs):
        print(__doc__)
        return 2
    work = tempfile.mkdtemp(prefix="tikko_stallbench_")
    try:
        print("| program | view | terminal | split errors at 2, 4, 6, 8, 10 s (s) | F10 |")
        print("|---|---|---|---|---|")
        for view, how, label in (("text", "stopped", "output stopped"),
                                 ("text", 1000, "1,000 B/s"),
                                 ("braille", 4000, "32 kbit/s")):
            for pname, tikko in programs:
                errors, took = splits_case(os.path.abspath(tikko), work,
                                           "%s-%s-%s" % (pname, view, how), view, how)
                print("| %s | %s | %s | %s | %s |" % (pname, view, label, " ".join(errors),
                                                     seconds(took)), flush=True)
        print()
        print("| program | output stopped at 1 s, Space at 1.5 s: recorded | SIGTERM at 2.5 s | laps |")
        print("|---|---|---|---|")
        for pname, tikko in programs:
            split, took, n = short_case(os.path.abspath(tikko), work, pname + "-short")
            print("| %s | %s | %s | %d |" % (pname, split, seconds(took), n), flush=True)
        if minute:
            print()
            print("| program | VmRSS at the stall's start | a minute later | SIGTERM |")
            print("|---|---|---|---|")
            for pname, tikko in programs:
                first, last, took = memory_case(os.path.abspath(tikko), work, pname + "-mem")
                print("| %s | %d kB | %d kB | %s |" % (pname, first, last, seconds(took)),
                      flush=True)
        if window:
            print()
            print("| program | window | split errors, every 0.7 s (ms) |")
            print("|---|---|---|")
            for pname, tikko in programs:
                for size in ((1280, 400), (7680, 2400)):
                    errors = window_case(os.path.abspath(tikko), work,
                                         "%s-win-%d" % (pname, size[0]), size)
                    print("| %s | %d x %d | %s |" % (pname, size[0], size[1], errors),
                          flush=True)
        if huge:
            print()
            print("| program | pictures | first frame | running |")
            print("|---|---|---|---|")
            for pname, tikko in programs:
                for terminal, label in (("kitty", "kitty"), ("xterm-vt340", "sixel")):
                    first, rate = huge_case(os.path.abspath(tikko), work,
                                            "%s-huge-%s" % (pname, label), terminal)
                    print("| %s | %s | %d KB | %.0f KB/s |" % (pname, label, first / 1000,
                                                                rate / 1000), flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
