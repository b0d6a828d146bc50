#!/usr/bin/env python3
"""An X server that does not read, and one kept busy by resizes: how late splits sent with
--send are, and how long SIGTERM takes, for one or more builds of tikko side by side.

For each program, on Xvfb with shared memory and on one without (as a display far away
has none): the window opens and the watch starts; at 1 s the server is stopped (SIGSTOP);
splits are sent at 2, 3 and 4 s, SIGTERM at 5 s. The table gives each split's error (its
recorded total against the moment it was sent, by this script's clock), "lost" for a send
that was not answered within 5 s, and how long SIGTERM took to end the program (the server
is let go after 20 s: "> 20 s"). Then, with the server running, the window is resized
without a pause (640 x 200, 1500 x 700, 2100 x 1100 on a 2048 x 1024 screen) while eight
splits are sent 0.3 s apart: the largest error and the sends lost.

Usage: bench/xstall.py NAME=TIKKO...
       e.g. bench/xstall.py before=/tmp/xstall-before/build/tikko after=build/tikko
"""
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time


def start_xvfb(work, extra):
    num = os.path.join(work, "display.num")
    with open(num, "w") as f:
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(f.fileno()), "-screen", "0",
                                 "2048x1024x24", "-nolisten", "tcp"] + extra,
                                pass_fds=(f.fileno(),), stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(600):
        if open(num).read().strip():
            return xvfb, ":" + open(num).read().split()[0]
        time.sleep(0.05)
    sys.exit("Xvfb did not start")


def totals(lapfile):
    """The total of each lap line, in seconds."""
    out = []
    try:
        text = open(lapfile, newline="").read()
    except FileNotFoundError:
        return out
    for line in text.split("\r\n"):
        if len(line) < 23:
            continue
        h, m, s = line[12:23].strip().split(":")
        out.append(int(h) * 3600 + int(m) * 60 + float(s))
    return out


class Run:
    def __init__(self, tikko, work, display):
        self.tikko, self.dir = tikko, tempfile.mkdtemp(dir=work)
        self.env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=self.dir)
        for var in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_RENDER_DRIVER"):
            self.env.pop(var, None)
        self.proc = subprocess.Popen([tikko, "--window"], cwd=self.dir, env=self.env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 30
        while not glob.glob(os.path.join(self.dir, "tikko", "*.sock")):
            if time.time() > deadline:
                sys.exit("no key socket")
            time.sleep(0.05)

    def send(self, key):
        """The moment the send began, and whether it was answered."""
        t = time.monotonic()
        try:
            ok = subprocess.run([self.tikko, "--send", key], cwd=self.dir, env=self.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                timeout=5).returncode == 0
        except subprocess.TimeoutExpired:
            ok = False
        return t, ok

    def window(self):
        out = subprocess.run(["xdotool", "search", "--name", "^Tikko"], env=self.env,
                             capture_output=True, text=True).stdout.split()
        return out[0] if out else None

    def end(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def errors(run, t0, sends):
    got = totals(os.path.join(run.dir, "TIKKO.DAT"))
    out, k = [], 0
    for t, ok in sends:
        if not ok:
            out.append(None)
            continue
        out.append(got[k] - (t - t0) if k < len(got) else None)
        k += 1
    return out


def stalled(tikko, work, extra):
    xvfb, display = start_xvfb(work, extra)
    run = Run(tikko, work, display)
    t0, _ = run.send("start")
    time.sleep(max(0, t0 + 1 - time.monotonic()))
    xvfb.send_signal(signal.SIGSTOP)
    sends = []
    for at in (2, 3, 4):
        time.sleep(max(0, t0 + at - time.monotonic()))
        sends.append(run.send("split"))
    time.sleep(max(0, t0 + 5 - time.monotonic()))
    t = time.monotonic()
    run.proc.send_signal(signal.SIGTERM)
    try:
        run.proc.wait(timeout=20)
        took = "%.2f s" % (time.monotonic() - t)
    except subprocess.TimeoutExpired:
        took = "> 20 s"
    xvfb.send_signal(signal.SIGCONT)
    run.proc.wait()
    errs = errors(run, t0, sends)
    xvfb.terminate()
    xvfb.wait()
    return errs, took


def resized(tikko, work):
    xvfb, display = start_xvfb(work, [])
    run = Run(tikko, work, display)
    wid = run.window()
    sizes = ["640 200", "1500 700", "2100 1100"]
    loop = "while :; do " + "; ".join(
        "xdotool windowsize %s %s" % (wid, s) for s in sizes) + "; done"
    resizer = subprocess.Popen(["bash", "-c", loop], env=run.env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    t0, _ = run.send("start")
    sends = []
    for k in range(8):
        time.sleep(max(0, t0 + 0.3 * (k + 1) - time.monotonic()))
        sends.append(run.send("split"))
    os.killpg(resizer.pid, signal.SIGTERM)
    resizer.wait()
    run.send("exit")
    run.proc.wait(timeout=20)
    errs = errors(run, t0, sends)
    xvfb.terminate()
    xvfb.wait()
    return errs


def show(errs):
    return " ".join("lost" if e is None else "%+.2f" % e for e in errs)


def main():
    progs = [a.split("=", 1) for a in sys.argv[1:]]
    if not progs or any(len(p) != 2 for p in progs):
        sys.exit(__doc__)
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            sys.exit(tool + " is not installed")
    work = tempfile.mkdtemp(prefix="xstall-")
    try:
        print("| program | server | split errors at 2, 3, 4 s (s) | SIGTERM at 5 s |")
        print("|---|---|---|---|")
        for name, tikko in progs:
            for server, extra in (("shared memory", []),
                                  ("no shared memory", ["-extension", "MIT-SHM"])):
                errs, took = stalled(os.path.abspath(tikko), work, extra)
                print("| %s | %s, stopped at 1 s | %s | %s |" % (name, server, show(errs), took),
                      flush=True)
        print()
        print("| program | resized without a pause | largest split error (s) | sends lost |")
        print("|---|---|---|---|")
        for name, tikko in progs:
            errs = resized(os.path.abspath(tikko), work)
            kept = [e for e in errs if e is not None]
            print("| %s | 3 sizes | %s | %d of %d |" % (
                name, "%+.2f" % max(kept) if kept else "-", errs.count(None), len(errs)),
                flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
