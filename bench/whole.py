#!/usr/bin/env python3
"""Whole-program measurements: tikko --tty in a pseudo-terminal in each of its terminal
modes, beside two peers; and the terminal emulators' own CPU under a virtual X server.

Usage: python3 bench/whole.py [TIKKO] [--seconds S] [--repeat N] [--keys K] [--starts N]
                              [--modes M,M] [--no-peers] [--no-emulators] [--no-text]
                              [--window yes|no|only]

TIKKO defaults to build/tikko. Every program runs alone in a fresh pseudo-terminal as its
session leader, and is read as fast as it writes; the far end of the pty answers the
program's queries as a terminal would (bench/ptyterm.py's FakeTerminal). The modes:
  braille  330 x 55 cells, answering as xterm in its default VT420 mode (no pixels)
  kitty    80 x 24 cells of 9 x 18 pixels, answering as kitty: the LCD in kitty graphics
  sixel    80 x 24 cells of 8 x 17 pixels, answering as xterm in VT340 mode: sixel
All with TERM=xterm-256color, LANG=C.UTF-8. Prints one Markdown table of medians over the
runs on standard output; progress goes to standard error.

How each figure is taken:
  CPU        utime + stime from /proc/PID/stat (children included) over S seconds, as a
             share of one core; the scheduler's own count (/proc/PID/schedstat, in
             nanoseconds) beside it, since the ticks of /proc/PID/stat are 10 ms.
  wake-ups   voluntary context switches a second (/proc/PID/status) over the same time.
  output     bytes read from the pty master over the same S seconds. A stopped watch may
             send the top line's clock, whose minute changes (400 bytes a minute at most).
  key        from writing a key's bytes to the pty until the first output that shows its
             effect: the output goes through a model of the terminal (characters, and in
             the pixel modes the pictures, decoded), and an effect is a change outside the
             three running time fields (which change in every frame of a running watch).
  start-up   from spawning until the model holds the whole picture: everything below the
             top line equal to the headless front end's snapshot of the same start (the
             top line holds the date and time). The lap file was read just before, so the
             page cache is warm.
  history    F7 with the watch stopped, until the last output of the window's page (braille).
  memory     VmHWM from /proc/PID/status at the end of a start, after the history window
             has been opened three times.
  text       the same CPU and output in an 80 x 24 pty answering as xterm in VT420 mode
             (no pixels), where the text rendition shows the LCD, with the watch in its
             second lap (the countdown runs too).
  peers      Debian's tty-clock -s, and a loop that prints the time every 10 ms, in the
             braille mode's pty set-up, CPU and output as for the running watch.
  emulators  xterm and kitty themselves under Xvfb (their utime + stime, without children)
             while the watch runs in them: xterm -ti vt340 with DejaVu Sans Mono 10 at
             80 x 24 (sixel) and at 330 x 55 with --graphics braille; kitty at 80 x 24
             (kitty graphics) and at 330 x 55 with --graphics braille. Skipped when Xvfb,
             xdotool or a terminal is missing.

Then a table of the window (--window yes, the default; --window only for it alone, no to
leave it out): tikko --window in a fresh Xvfb of 1920 x 1080, beside the same with
SDL_RENDER_DRIVER=opengl, KDE's Kronometer (Debian's kronometer, started and paused
with Space) GNOME Clocks' stopwatch (Debian's gnome-clocks, under dbus-run-session, started and
paused with its buttons) and the least an X client does for 50 frames a second
(build/bench/x11_loop: three small rectangles filled and flushed a frame, poll() between),
taking turns in one run, each:
  running    at the opening size, Enter (Clocks: Start) pressed 1 s before
  maximised  resized to the whole screen, still running
  stopped    Enter again (Clocks: Pause)
CPU as above for the program (all its threads) and for the Xvfb process, which draws what
it is sent; the program's write calls and bytes a second (/proc/PID/io), which are its
requests to the X server: one write a frame, none while nothing changes; and the
wake-ups a second, the voluntary context switches of all its threads (and of the main
thread alone) over the same time.
"""
import argparse
import os
import platform
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from ptyterm import (FakeTerminal, PixelScreen, Screen, Session, braille_rows, read_pbm,
                     tty_env)

CLK_TCK = os.sysconf("SC_CLK_TCK")

ENTER, SPACE, F3, F7, F10 = b"\r", b" ", b"\x1bOR", b"\x1b[18~", b"\x1b[21~"

# The running fields in pixels (x0, y0, x1, y1): 11 cells of 16 x 12 from each origin.
RUNNING_FIELDS = [(x, y, x + 11 * 16 - 1, y + 11) for x, y in ((430, 36), (30, 75), (430, 75))]
TOP_LINE = 10               # pixel rows of the top line

MODES = {
    "braille": {"terminal": "xterm", "rows": 55, "cols": 330},
    "kitty": {"terminal": "kitty", "rows": 24, "cols": 80},
    "sixel": {"terminal": "xterm-vt340", "rows": 24, "cols": 80},
}

LOOP = ("import sys, time\n"
        "while True:\n"
        "    t = time.time()\n"
        "    sys.stdout.write(time.strftime('\\r%H:%M:%S', time.localtime(t)) +\n"
        "                     '.%02d' % (t * 100 % 100))\n"
        "    sys.stdout.flush()\n"
        "    time.sleep(0.01)\n")


def log(*what):
    print(*what, file=sys.stderr, flush=True)


# ---------------------------------------------------------------------------------------
# Where the LCD is in each mode.

class Layout:
    """The LCD's place in a mode's terminal: braille cells, or pixels."""

    def __init__(self, mode):
        m = MODES[mode]
        self.mode, self.rows, self.cols = mode, m["rows"], m["cols"]
        self.terminal = m["terminal"]
        self.pixels = mode != "braille"
        if self.pixels:
            from ptyterm import TERMINALS
            self.cw, self.ch = TERMINALS[self.terminal]["cell"]
            width, height = self.cols * self.cw, (self.rows - 1) * self.ch
            self.scale = min(width // 640, height // 200)
            self.x0 = (width - 640 * self.scale) // 2
            self.y0 = (height - 200 * self.scale) // 2
        else:
            self.lcd_x, self.lcd_y = (self.cols - 320) // 2, (self.rows - 50) // 2

    def screen(self):
        return PixelScreen(self.rows, self.cols, self.cw, self.ch) if self.pixels else \
            Screen(self.rows, self.cols)

    def running_cells(self):
        cells = set()
        for x0, y0, x1, y1 in RUNNING_FIELDS:
            for r in range(y0 // 4, y1 // 4 + 1):
                for c in range(x0 // 2, x1 // 2 + 1):
                    cells.add((self.lcd_y + r, self.lcd_x + c))
        return cells

    def running_boxes(self):
        s = self.scale
        return [(self.x0 + x0 * s, self.y0 + y0 * s, self.x0 + (x1 + 1) * s,
                 self.y0 + (y1 + 1) * s) for x0, y0, x1, y1 in RUNNING_FIELDS]


# ---------------------------------------------------------------------------------------
# What /proc says about a process.

def stat_ticks(pid, children=True):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return sum(int(v) for v in fields[11:15 if children else 13])   # utime, stime (, c...)


def sched_ns(pid):
    try:
        with open("/proc/%d/schedstat" % pid) as f:
            return int(f.read().split()[0])
    except OSError:
        return None


def status_field(pid, name):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(name + ":"):
                return int(line.split()[1])
    return None


def measure(s, seconds):
    """CPU share of one core (ticks, scheduler), wake-ups and output bytes per second."""
    n0, c0, s0, w0, t0 = (len(s.chunks), stat_ticks(s.pid), sched_ns(s.pid),
                          status_field(s.pid, "voluntary_ctxt_switches"), time.monotonic())
    time.sleep(seconds)
    n1, c1, s1, w1, t1 = (len(s.chunks), stat_ticks(s.pid), sched_ns(s.pid),
                          status_field(s.pid, "voluntary_ctxt_switches"), time.monotonic())
    wall = t1 - t0
    out = sum(len(b) for _, b in s.chunks[n0:n1])
    sched = 100.0 * (s1 - s0) / 1e9 / wall if s0 is not None and s1 is not None else None
    return {"cpu": 100.0 * (c1 - c0) / CLK_TCK / wall, "sched": sched, "bps": out / wall,
            "bytes": out, "wakeups": (w1 - w0) / wall if w0 is not None else None}


# ---------------------------------------------------------------------------------------
# Reading the output back.

def effect_times(s, layout):
    """Times of the chunks that change anything outside the running fields; what the
    model could not read."""
    screen = layout.screen()
    times = []
    if layout.pixels:
        fields = layout.running_boxes()

        def inside(b):
            return any(f[0] <= b[0] and b[2] <= f[2] and f[1] <= b[1] and b[3] <= f[3]
                       for f in fields)
        for t, _ in s.events(screen):
            if any(not inside(b) for b in screen.pixels_changed()):
                times.append(t)
        return times, set(screen.unknown) | set(screen.errors)
    exclude = layout.running_cells()
    times = [t for t, changed in s.events(screen) if any(c not in exclude for c in changed)]
    return times, screen.unknown


def latencies(keys, effects):
    """Milliseconds from each key to the first effect after it; None when none came
    before the next key."""
    out = []
    for k, t_key in enumerate(keys):
        t_next = keys[k + 1] if k + 1 < len(keys) else float("inf")
        hit = next((t for t in effects if t >= t_key), None)
        out.append((hit - t_key) / 1e6 if hit is not None and hit < t_next else None)
    return out


def burst_end_ms(s, t_key):
    """Milliseconds from a key to the last output of the burst that followed it."""
    after = [t for t, _ in s.chunks if t >= t_key]
    if not after:
        return None
    end = after[0]
    for t in after[1:]:
        if t - end > 100e6:
            break
        end = t
    return (end - t_key) / 1e6


def shows(screen, layout, expected):
    """Whether the model shows `expected` (rows of booleans) below the top line."""
    if not layout.pixels:
        return all(screen.text(layout.lcd_y + r, layout.lcd_x, layout.lcd_x + 320) ==
                   expected[r] for r in range(3, 50))
    px = screen.composite()
    s = layout.scale
    colours = set()
    for y in range(TOP_LINE, 200):
        row = px[layout.y0 + y * s][layout.x0:layout.x0 + 640 * s:s]
        colours.update(row)
        if len(colours) > 2 or -1 in colours:
            return False
        if [v == row[0] for v in row] != [e == expected[y][0] for e in expected[y]]:
            return False
    return True


def full_frame_ms(s, layout, expected):
    """Milliseconds from spawning until the model shows `expected` below the top line."""
    screen = layout.screen()
    for t, changed in s.events(screen):
        if layout.pixels and not screen.pixels_changed():
            continue
        if shows(screen, layout, expected):
            return (t - s.t_spawn) / 1e6, screen.unknown
    return None, screen.unknown


def write_lap_file(path, lines):
    def text(v):
        return "%2d:%02d:%02d.%02d" % (v // 360000, v // 6000 % 60, v // 100 % 60, v % 100)
    with open(path, "w", newline="") as f:
        total = 0
        for k in range(1, lines + 1):
            lap = 100 + k % 5000
            total = (total + lap) % 8640000
            f.write("%s %s\r\n" % (text(lap), text(total)))


# ---------------------------------------------------------------------------------------
# The runs.

def pause(s_min, s_max, rng):
    # Keys at spacings that are no multiple of the 20 ms frame: a fixed spacing would land
    # every key at the same place between two frames.
    time.sleep(rng.uniform(s_min, s_max))


def session(tikko, layout, args, env_dir, cwd=None):
    return Session([tikko, "--tty"] + args, tty_env(env_dir), layout.rows, layout.cols,
                   cwd=cwd, terminal=FakeTerminal(layout.terminal))


def run_watch(tikko, layout, seconds, nkeys, rng):
    """One session: running, keys while running, stopped, keys while stopped."""
    work = tempfile.mkdtemp(prefix="tikko_whole_")
    try:
        s = session(tikko, layout, [os.path.join(work, "laps.dat")], work)
        s.wait_output(quiet_s=0.5)
        s.send(ENTER)
        time.sleep(1.0)
        r = {"running": measure(s, seconds)}

        space = []
        for _ in range(nkeys):
            space.append(s.send(SPACE))
            pause(0.2, 0.3, rng)
        f7_running = []
        for _ in range(nkeys):
            for _ in range(2):
                f7_running.append(s.send(F7))
                pause(0.25, 0.35, rng)
        stop = s.send(ENTER)
        time.sleep(1.0)
        r["stopped"] = measure(s, seconds)
        f7_stopped = []
        for _ in range(nkeys):
            for _ in range(2):
                f7_stopped.append(s.send(F7))
                pause(0.25, 0.35, rng)
        r["exit"] = s.finish(F10)

        effects, r["unknown"] = effect_times(s, layout)
        keys = space + f7_running + [stop] + f7_stopped
        lat = dict(zip(keys, latencies(keys, effects)))
        r["space"] = [lat[t] for t in space]
        # The F7 that opens the window: the one that closes it follows a time without
        # frames, which no frame limit holds back.
        r["f7_running"] = [lat[t] for t in f7_running[0::2]]
        r["f7_stopped"] = [lat[t] for t in f7_stopped[0::2]]
        return r
    finally:
        shutil.rmtree(work, ignore_errors=True)


# A stopped watch still shows the top line's clock, whose text changes once a minute (the
# default format has no seconds): a few characters, or one small picture, each time.
CLOCK_TICK_BYTES = 400


def clock_ticks_bytes(seconds):
    """The most a stopped watch may send in `seconds`: the minutes that can turn in them."""
    return (1 + int(seconds // 60)) * CLOCK_TICK_BYTES


def run_text(tikko, seconds):
    """The text rendition: an 80 x 24 pty, too small for the braille, so the text view
    shows the LCD. The watch runs in its second lap, so that the countdown runs too."""
    work = tempfile.mkdtemp(prefix="tikko_whole_")
    try:
        s = Session([tikko, "--tty", os.path.join(work, "laps.dat")], tty_env(work), 24, 80,
                    terminal=FakeTerminal("xterm"))
        s.wait_output(quiet_s=0.5)
        s.send(ENTER)
        time.sleep(0.5)
        s.send(SPACE)
        time.sleep(1.0)
        r = {"running": measure(s, seconds)}
        s.send(ENTER)
        time.sleep(1.0)
        r["stopped"] = measure(s, seconds)
        r["exit"] = s.finish(F10)
        return r
    finally:
        shutil.rmtree(work, ignore_errors=True)


def expected_start(tikko, lapfile, work):
    """The picture of a start with this lap file, from the headless front end: braille
    rows, and rows of booleans."""
    script = os.path.join(work, "start.script")
    pbm = os.path.join(work, "start.pbm")
    with open(script, "w") as f:
        f.write("clock 2026-01-01 12:00:00.00\nsnap %s\n" % pbm)
    subprocess.run([tikko, "--script", script, lapfile], cwd=work, env=tty_env(work),
                   check=True, stdout=subprocess.DEVNULL)
    raster = read_pbm(pbm)
    bits = [[bool(raster[y * 80 + x // 8] & (0x80 >> (x % 8))) for x in range(640)]
            for y in range(200)]
    return {"braille": braille_rows(raster), "bits": bits}


def run_start(tikko, layout, lapfile, expected, work, history):
    """One start: time to the full picture; with `history` the history page and peak
    memory too."""
    s = session(tikko, layout, [lapfile], work)
    s.wait_output(quiet_s=0.5, timeout_s=30)
    full, unknown = full_frame_ms(s, layout, expected["bits" if layout.pixels else "braille"])
    pages = []
    for _ in range(3 if history else 0):
        t = s.send(F7)
        s.wait_output(after=t, timeout_s=30)
        pages.append(burst_end_ms(s, t))
        t = s.send(F7)
        s.wait_output(after=t, timeout_s=30)
    hwm = status_field(s.pid, "VmHWM")
    status = s.finish(F10)
    return {"start": full, "history": pages, "hwm": hwm, "unknown": unknown, "exit": status}


def run_peer(argv, seconds, work):
    layout = Layout("braille")
    s = Session(argv, tty_env(work), layout.rows, layout.cols)
    time.sleep(2.0)
    if not s.alive():
        s.finish()
        return None
    r = measure(s, seconds)
    s.finish()
    return r


# ---------------------------------------------------------------------------------------
# The terminal emulators themselves, under Xvfb.

EMULATORS = {
    # name: (program, mode, command line before the program, cells)
    "xterm, sixel": ("xterm", "sixel", ["xterm", "-ti", "vt340", "-fa", "DejaVu Sans Mono",
                                         "-fs", "10", "-geometry", "80x24", "-e"]),
    "xterm, braille": ("xterm", "braille", ["xterm", "-ti", "vt340", "-fa", "DejaVu Sans Mono",
                                             "-fs", "10", "-geometry", "330x55", "-e"]),
    "kitty, kitty graphics": ("kitty", "kitty", [
        "kitty", "--config", "NONE", "-o", "remember_window_size=no",
        "-o", "initial_window_width=80c", "-o", "initial_window_height=24c"]),
    "kitty, braille": ("kitty", "braille", [
        "kitty", "--config", "NONE", "-o", "remember_window_size=no",
        "-o", "initial_window_width=330c", "-o", "initial_window_height=55c"]),
}


def start_xvfb(work):
    """Xvfb on a display it picks itself: (process, display), or (None, None)."""
    with open(os.path.join(work, "display.num"), "w+") as f:
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(f.fileno()), "-screen", "0",
                                 "3000x1100x24", "-nolisten", "tcp"], pass_fds=(f.fileno(),),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            f.seek(0)
            num = f.read().split()
            if num:
                return xvfb, ":" + num[0]
            time.sleep(0.1)
    xvfb.kill()
    xvfb.wait()
    return None, None


def find_program(exe, arg):
    """The process running `exe` with `arg` among its arguments (kitty starts its
    programs through a helper process of its own, so it need not be the terminal's child)."""
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            if os.readlink("/proc/%s/exe" % pid) != exe:
                continue
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                if any(a.decode(errors="replace").startswith(arg) for a in f.read().split(b"\0")):
                    return int(pid)
        except OSError:
            continue
    return None


def run_emulator(tikko, name, seconds, work, display):
    """The emulator's CPU (and the watch's in it) while the watch runs; None when the
    emulator did not come up."""
    program, mode, argv = EMULATORS[name]
    d = tempfile.mkdtemp(dir=work)
    args = ["--graphics", "braille"] if mode == "braille" else []
    env = dict(os.environ, DISPLAY=display, LIBGL_ALWAYS_SOFTWARE="1", HOME=d, LANG="C.UTF-8",
               XDG_CACHE_HOME=d, XDG_CONFIG_HOME=d)
    env.pop("NO_COLOR", None)
    title = "tikko-bench-%d" % os.getpid()
    argv = argv[:1] + (["-T", title] if program == "xterm" else ["--title", title]) + argv[1:]
    term = subprocess.Popen(argv + [tikko, "--tty"] + args + [os.path.join(d, "laps.dat")],
                            env=env, cwd=d, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        wid = None
        for _ in range(100):
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title],
                                 env=env, capture_output=True, text=True).stdout.split()
            if out:
                wid = out[0]
                break
            time.sleep(0.2)
        if not wid:
            return None
        time.sleep(2.0)
        subprocess.run(["xdotool", "windowfocus", "--sync", wid], env=env, timeout=10)
        subprocess.run(["xdotool", "key", "F3"], env=env, timeout=10)
        time.sleep(1.0)
        watch = find_program(tikko, d)
        t0, e0 = time.monotonic(), stat_ticks(term.pid, children=False)
        w0 = stat_ticks(watch, children=False) if watch else None
        time.sleep(seconds)
        wall = time.monotonic() - t0
        e1 = stat_ticks(term.pid, children=False)
        w1 = stat_ticks(watch, children=False) if watch else None
        subprocess.run(["xdotool", "key", "F10"], env=env, timeout=10)
        return {"emulator": 100.0 * (e1 - e0) / CLK_TCK / wall,
                "watch": 100.0 * (w1 - w0) / CLK_TCK / wall if watch else None}
    finally:
        time.sleep(0.5)
        try:
            os.killpg(term.pid, signal.SIGTERM)
        except OSError:
            pass
        term.wait()


# ---------------------------------------------------------------------------------------
# The table.

def brief(m):
    return "CPU %.3f %% (scheduler %s %%), %s wake-ups/s, %.0f bytes/s" % (
        m["cpu"], "-" if m["sched"] is None else "%.3f" % m["sched"],
        "-" if m["wakeups"] is None else "%.0f" % m["wakeups"], m["bps"])


def med(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def fmt(v):
    if v is None:
        return "-"
    if isinstance(v, int):
        return str(v)
    if abs(v) >= 100:
        return "%.0f" % v
    if abs(v) >= 10:
        return "%.1f" % v
    return "%.2f" % v


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("tikko", nargs="?", default=os.path.join(here, "..", "build", "tikko"))
    ap.add_argument("--seconds", type=float, default=20, help="each CPU interval (20)")
    ap.add_argument("--repeat", type=int, default=3, help="runs of the watch and peers (3)")
    ap.add_argument("--keys", type=int, default=20, help="keys of each kind a run (20)")
    ap.add_argument("--starts", type=int, default=10, help="starts for each lap file (10)")
    ap.add_argument("--modes", default="braille,kitty,sixel",
                    help="terminal modes, comma-separated (braille,kitty,sixel)")
    ap.add_argument("--no-peers", action="store_true")
    ap.add_argument("--no-emulators", action="store_true")
    ap.add_argument("--no-text", action="store_true", help="leave out the text rendition")
    ap.add_argument("--window", choices=("yes", "no", "only"), default="yes",
                    help="the window under Xvfb as well (yes), not (no), or alone (only)")
    a = ap.parse_args()
    tikko = os.path.abspath(a.tikko)
    if not os.access(tikko, os.X_OK):
        sys.exit("whole.py: no program at %s (build first)" % tikko)
    modes = [m for m in a.modes.split(",") if m]
    if not modes or any(m not in MODES for m in modes):
        sys.exit("whole.py: modes are %s" % ", ".join(MODES))
    layouts = {m: Layout(m) for m in modes}

    if a.window == "only":
        window_section(tikko, a.seconds, a.repeat, not a.no_peers)
        return

    peers = {} if a.no_peers else {
        "tty-clock -s": ["tty-clock", "-s"],
        "100 Hz printf loop": [sys.executable, "-c", LOOP],
    }
    missing = {name for name, argv in peers.items() if shutil.which(argv[0]) is None}
    log("tikko %s; modes %s; %d runs of %g s; %s; load %s" %
        (tikko, ", ".join(modes), a.repeat, a.seconds, platform.platform(),
         " ".join(open("/proc/loadavg").read().split()[:3])))

    rng = random.Random(1)
    work = tempfile.mkdtemp(prefix="tikko_whole_")
    try:
        # The modes and the peers take turns, so that a change in the machine's load
        # falls on all of them alike.
        runs = {m: [] for m in modes}
        peer_runs = {name: [] for name in peers}
        for k in range(a.repeat):
            for m in modes:
                log("run %d: the watch, %s" % (k + 1, m))
                runs[m].append(run_watch(tikko, layouts[m], a.seconds, a.keys, rng))
                log("  running %s\n  stopped %s" % (brief(runs[m][-1]["running"]),
                                                    brief(runs[m][-1]["stopped"])))
            for name, argv in peers.items():
                if name in missing:
                    continue
                log("run %d: %s" % (k + 1, name))
                peer_runs[name].append(run_peer(argv, a.seconds, work))
                if peer_runs[name][-1]:
                    log("  %s" % brief(peer_runs[name][-1]))

        text_runs = []
        for k in range(0 if a.no_text else a.repeat):
            log("run %d: the text rendition" % (k + 1))
            text_runs.append(run_text(tikko, a.seconds))
            log("  running %s\n  stopped %s" % (brief(text_runs[-1]["running"]),
                                                brief(text_runs[-1]["stopped"])))

        starts = {}     # (mode, lines) -> runs
        for lines in (0, 100000, 1000000):
            lapfile = os.path.join(work, "laps_%d.dat" % lines)
            if lines:
                write_lap_file(lapfile, lines)
            expected = expected_start(tikko, lapfile, work)
            for m in modes:
                # The pixel modes' starts with the lap file of the target only.
                if m != "braille" and lines != 100000:
                    continue
                log("starts with %d laps, %s" % (lines, m))
                n = a.starts if lines < 1000000 else max(3, a.starts // 3)
                history = m == "braille"
                run_start(tikko, layouts[m], lapfile, expected, work, history)   # warm cache
                starts[m, lines] = [run_start(tikko, layouts[m], lapfile, expected, work,
                                              history) for _ in range(n)]

        emulators = {}
        tools = all(shutil.which(t) for t in ("Xvfb", "xdotool"))
        if not a.no_emulators and tools:
            xvfb, display = start_xvfb(work)
            try:
                for name, (program, _, _) in EMULATORS.items():
                    if display is None or not shutil.which(program):
                        continue
                    log("emulator: %s" % name)
                    emulators[name] = [run_emulator(tikko, name, a.seconds, work, display)
                                       for _ in range(a.repeat)]
                    log("  %s" % emulators[name])
            finally:
                if xvfb:
                    xvfb.kill()
                    xvfb.wait()
    finally:
        shutil.rmtree(work, ignore_errors=True)

    all_runs = [r for m in modes for r in runs[m]]
    unknown = set().union(*(r["unknown"] for r in all_runs),
                          *(r["unknown"] for v in starts.values() for r in v))
    if unknown:
        log("note: the terminal model skipped %s" % ", ".join(sorted(map(str, unknown))))
    bad = [r["exit"] for r in all_runs + text_runs + [r for v in starts.values() for r in v]
           if r["exit"]]
    if bad:
        log("note: tikko ended with wait status %s" % bad)
    log("load at the end %s" % " ".join(open("/proc/loadavg").read().split()[:3]))

    # Rows: (measure, {mode: value}, unit, target, test of a value, peer figure)
    rows = []

    def watch(state, key):
        return {m: med(r[state][key] for r in runs[m]) for m in modes}

    def limit(x):
        return lambda v: v is not None and v <= x

    rows.append(("CPU, watch running", watch("running", "cpu"), "% of a core",
                 "<= 0.5 %", limit(0.5), "cpu"))
    rows.append(("CPU, watch running (scheduler's count)", watch("running", "sched"),
                 "% of a core", "<= 0.5 %", limit(0.5), "sched"))
    rows.append(("wake-ups, watch running", watch("running", "wakeups"), "a second", "",
                 None, "wakeups"))
    rows.append(("output, watch running", {m: v / 1000 for m, v in
                                           watch("running", "bps").items()},
                 "KB/s", "<= 20 KB/s (pixels), <= 40 (braille)",
                 None, "bps"))
    rows.append(("CPU, watch stopped", watch("stopped", "cpu"), "% of a core", "<= 0.1 %",
                 limit(0.1), None))
    rows.append(("CPU, watch stopped (scheduler's count)", watch("stopped", "sched"),
                 "% of a core", "<= 0.1 %", limit(0.1), None))
    quiet = clock_ticks_bytes(a.seconds)
    rows.append(("output, watch stopped", {m: max(r["stopped"]["bytes"] for r in runs[m])
                                           for m in modes},
                 "bytes in %g s (most of %d runs)" % (a.seconds, a.repeat),
                 "the clock's minute only (<= %d)" % quiet, limit(quiet), None))
    for key, what in (("space", "key to screen: Space (split), running"),
                      ("f7_running", "key to screen: F7 (history opens), running"),
                      ("f7_stopped", "key to screen: F7 (history opens), stopped")):
        vals, missed = {}, 0
        for m in modes:
            samples = [x for r in runs[m] for x in r[key]]
            missed += sum(x is None for x in samples)
            vals[m] = med(samples)
        unit = "ms, median of %d" % (a.repeat * a.keys)
        if missed:
            unit += ", %d not seen" % missed
        rows.append((what, vals, unit, "<= 15 ms",
                     (lambda v: v is not None and v <= 15) if not missed else (lambda v: False),
                     None))
    for lines, label in ((0, "no lap file"), (100000, "100,000 laps"),
                         (1000000, "1,000,000 laps")):
        vals = {m: med(r["start"] for r in starts[m, lines]) if (m, lines) in starts else None
                for m in modes}
        target, ok = ("<= 100 ms", limit(100)) if lines == 100000 else ("", None)
        rows.append(("start-up to the full frame, %s" % label, vals,
                     "ms, median of %d" % (a.starts if lines < 1000000 else max(3, a.starts // 3)),
                     target, ok, None))
    if "braille" in modes:
        for lines, label in ((100000, "100,000 laps"), (1000000, "1,000,000 laps")):
            samples = [x for r in starts["braille", lines] for x in r["history"]]
            target, ok = ("<= 50 ms", limit(50)) if lines == 100000 else ("", None)
            rows.append(("history page (F7 until drawn), %s" % label, {"braille": med(samples)},
                         "ms, median of %d" % len(samples), target, ok, None))
        for lines, label in ((0, "no lap file"), (100000, "100,000 laps"),
                             (1000000, "1,000,000 laps")):
            v = max(r["hwm"] for r in starts["braille", lines]) / 1024
            rows.append(("peak memory (VmHWM), %s" % label, {"braille": v},
                         "MB, most of %d" % len(starts["braille", lines]), "<= 8 MB",
                         limit(8), None))

    peer_med = {}
    for name in peers:
        rs = [r for r in peer_runs[name] if r]
        peer_med[name] = {k: med(r[k] for r in rs) for k in ("cpu", "sched", "bps", "wakeups")} \
            if rs else None

    head = ["measure"] + modes + ["unit", "target", "met"] + list(peers)
    print("| " + " | ".join(head) + " |")
    print("|" + "|".join("---" for _ in head) + "|")
    for what, vals, unit, target, ok, peer_key in rows:
        if what == "output, watch running":
            ok_all = all(v is not None and v <= (40 if m == "braille" else 20)
                         for m, v in vals.items())
            met = "yes" if ok_all else "NO"
        elif ok is None:
            met = ""
        else:
            met = "yes" if all(ok(v) for v in vals.values() if v is not None) else "NO"
        cells = [what] + [fmt(vals.get(m)) for m in modes] + [unit, target, met]
        for name in peers:
            p = peer_med[name]
            if peer_key is None:
                cells.append("")
            elif p is None:
                cells.append("not installed" if name in missing else "did not run")
            else:
                pv = p[peer_key]
                cells.append(fmt(pv / 1000 if pv is not None and peer_key == "bps" else pv))
        print("| " + " | ".join(cells) + " |")

    if text_runs:
        print()
        print("| text rendition (80 x 24) | value | unit | target | met |")
        print("|---|---|---|---|---|")
        for key, state, target, unit in (("cpu", "running", 0.3, "% of a core"),
                                         ("sched", "running", 0.3, "% of a core"),
                                         ("bps", "running", 5, "KB/s"),
                                         ("cpu", "stopped", 0.1, "% of a core")):
            v = med(r[state][key] for r in text_runs)
            if v is not None and key == "bps":
                v /= 1000
            what = {"cpu": "CPU", "sched": "CPU (scheduler's count)", "bps": "output"}[key]
            print("| %s, watch %s | %s | %s | <= %g | %s |" % (
                what, state, fmt(v), unit, target,
                "yes" if v is not None and v <= target else "NO"))
        v = max(r["stopped"]["bytes"] for r in text_runs)
        quiet = clock_ticks_bytes(a.seconds)
        print("| output, watch stopped | %s | bytes in %g s (most of %d runs) | the clock's "
              "minute only (<= %d) | %s |" % (fmt(v), a.seconds, len(text_runs), quiet,
                                             "yes" if v <= quiet else "NO"))

    if emulators:
        print()
        print("| terminal, mode | the emulator's CPU | the watch's CPU in it | unit |")
        print("|---|---|---|---|")
        for name, rs in emulators.items():
            rs = [r for r in rs if r]
            if not rs:
                print("| %s | did not run | | |" % name)
                continue
            print("| %s | %s | %s | %% of a core, median of %d runs of %g s |" % (
                name, fmt(med(r["emulator"] for r in rs)), fmt(med(r["watch"] for r in rs)),
                len(rs), a.seconds))

    if a.window == "yes":
        window_section(tikko, a.seconds, a.repeat, not a.no_peers)


# ---------------------------------------------------------------------------------------
# The window under Xvfb: tikko --window, and GNOME Clocks' stopwatch as a peer, each in a
# virtual X server of its own, with the X server's share beside the program's.

XVFB_W, XVFB_H = 1920, 1080


def xvfb_start():
    """A fresh Xvfb on a display it picks itself; (process, display)."""
    r, w = os.pipe()
    p = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0",
                          "%dx%dx24" % (XVFB_W, XVFB_H), "-nolisten", "tcp"],
                         pass_fds=(w,), stderr=subprocess.DEVNULL)
    os.close(w)
    num = b""
    while not num.endswith(b"\n"):
        chunk = os.read(r, 16)
        if not chunk:
            break
        num += chunk
    os.close(r)
    return p, ":" + num.decode().strip()


def xdo(env, *args):
    return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True,
                          timeout=30).stdout.split()


def find_window(env, name, timeout_s=30):
    end = time.monotonic() + timeout_s
    while time.monotonic() < end:
        ids = xdo(env, "search", "--onlyvisible", "--name", name)
        if ids:
            return ids[0]
        time.sleep(0.1)
    return None


def all_threads_ns(pid):
    """The scheduler's count over every thread of the process."""
    total = 0
    for t in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, t)) as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total


def all_threads_wakeups(pid):
    """Voluntary context switches of every thread of the process: its wake-ups."""
    total = 0
    for t in os.listdir("/proc/%d/task" % pid):
        try:
            total += status_field(int(t), "voluntary_ctxt_switches") or 0
        except OSError:
            pass
    return total


def write_calls(pid):
    """Write calls and bytes written so far: the requests a client sends its X server."""
    io = {}
    with open("/proc/%d/io" % pid) as f:
        for line in f:
            k, v = line.split(":")
            io[k] = int(v)
    return io["syscw"], io["wchar"]


def measure_x(pid, xpid, seconds):
    """CPU of the program and of its X server (ticks and scheduler, all threads), and
    what the program wrote to the server, a second."""
    def snap():
        return (stat_ticks(pid), all_threads_ns(pid), stat_ticks(xpid), all_threads_ns(xpid),
                write_calls(pid), time.monotonic(), all_threads_wakeups(pid),
                status_field(pid, "voluntary_ctxt_switches"))
    a = snap()
    time.sleep(seconds)
    b = snap()
    wall = b[5] - a[5]
    return {"cpu": 100.0 * (b[0] - a[0]) / CLK_TCK / wall,
            # A thread that ended takes its count with it: never below nothing.
            "sched": max(0.0, 100.0 * (b[1] - a[1]) / 1e9 / wall),
            "xcpu": 100.0 * (b[2] - a[2]) / CLK_TCK / wall,
            "xsched": max(0.0, 100.0 * (b[3] - a[3]) / 1e9 / wall),
            "writes": (b[4][0] - a[4][0]) / wall, "wbytes": (b[4][1] - a[4][1]) / wall,
            # A thread that ended takes its count with it too.
            "wakeups": max(0.0, (b[6] - a[6]) / wall), "mainwakeups": (b[7] - a[7]) / wall}


def process_facts(pid):
    maps = open("/proc/%d/maps" % pid).read()
    return {"threads": len(os.listdir("/proc/%d/task" % pid)),
            "gl": any(lib in maps for lib in ("libGLX", "libGL.so", "_dri.so"))}


def brief_x(m):
    return ("CPU %.3f %% (scheduler %.3f %%), X server %.3f %% (%.3f %%), %.0f writes/s, "
            "%.1f wake-ups/s (main thread %.1f)" % (
                m["cpu"], m["sched"], m["xcpu"], m["xsched"], m["writes"], m["wakeups"],
                m["mainwakeups"]))


def run_window(tikko, seconds, env_extra=None):
    """tikko --window: running at its opening size, running maximised, stopped."""
    work = tempfile.mkdtemp(prefix="tikko_window_")
    xvfb, display = xvfb_start()
    env = dict(os.environ, DISPLAY=display, HOME=work)
    env.pop("WAYLAND_DISPLAY", None)
    env.update(env_extra or {})
    p = subprocess.Popen([tikko, "--window", os.path.join(work, "laps.dat")], env=env,
                         cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wid = find_window(env, "^Tikko ")
        if wid is None:
            return None
        xdo(env, "windowfocus", "--sync", wid)
        time.sleep(1.0)
        xdo(env, "key", "Return")
        time.sleep(1.0)
        r = {"running": measure_x(p.pid, xvfb.pid, seconds)}
        xdo(env, "windowmove", "--sync", wid, "0", "0")
        xdo(env, "windowsize", "--sync", wid, str(XVFB_W), str(XVFB_H))
        time.sleep(1.0)
        r["maximised"] = measure_x(p.pid, xvfb.pid, seconds)
        xdo(env, "key", "Return")
        time.sleep(1.0)
        r["stopped"] = measure_x(p.pid, xvfb.pid, seconds)
        r.update(process_facts(p.pid))
        xdo(env, "key", "F10")
        p.wait(timeout=30)
        return r
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


def run_clocks(seconds):
    """GNOME Clocks' stopwatch, started and stopped with its own buttons."""
    if not shutil.which("gnome-clocks") or not shutil.which("dbus-run-session"):
        return None
    work = tempfile.mkdtemp(prefix="tikko_clocks_")
    xvfb, display = xvfb_start()
    env = dict(os.environ, DISPLAY=display, HOME=work, NO_AT_BRIDGE="1")
    env.pop("WAYLAND_DISPLAY", None)
    s = subprocess.Popen(["dbus-run-session", "--", "gnome-clocks"], env=env, cwd=work,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    pid = None
    try:
        wid = find_window(env, "^Clocks$")
        if wid is None:
            return None
        pid = int(xdo(env, "getwindowpid", wid)[0])
        time.sleep(2.0)
        geo = xdo(env, "getwindowgeometry", wid)
        w, h = (int(v) for v in geo[geo.index("Geometry:") + 1].split("x"))

        def press(fx, y):
            xdo(env, "mousemove", "--window", wid, str(int(w * fx)), str(int(y)), "click", "1")
        press(0.575, 28)              # the Stopwatch page
        time.sleep(1.0)
        press(0.371, h * 0.58)        # Start
        time.sleep(1.0)
        r = {"running": measure_x(pid, xvfb.pid, seconds)}
        press(0.371, h * 0.58)        # Pause
        time.sleep(1.0)
        r["stopped"] = measure_x(pid, xvfb.pid, seconds)
        press(0.371, h * 0.58)        # Resume
        xdo(env, "windowmove", "--sync", wid, "0", "0")
        xdo(env, "windowsize", "--sync", wid, str(XVFB_W), str(XVFB_H))
        time.sleep(1.0)
        r["maximised"] = measure_x(pid, xvfb.pid, seconds)
        r.update(process_facts(pid))
        return r
    finally:
        if pid:
            try:
                os.kill(pid, 15)
            except OSError:
                pass
        try:
            s.wait(timeout=10)
        except subprocess.TimeoutExpired:
            s.kill()
            s.wait()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


def run_space_peer(argv, search, seconds):
    """A peer started and paused with Space (its shortcut for both), found by xdotool
    search arguments: running at its opening size, maximised, paused."""
    if not os.path.exists(argv[0]) and not shutil.which(argv[0]):
        return None
    work = tempfile.mkdtemp(prefix="tikko_peer_")
    xvfb, display = xvfb_start()
    env = dict(os.environ, DISPLAY=display, HOME=work, XDG_RUNTIME_DIR=work)
    env.pop("WAYLAND_DISPLAY", None)
    p = subprocess.Popen(argv, env=env, cwd=work, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    try:
        wid = None
        end = time.monotonic() + 30
        while wid is None and time.monotonic() < end:
            ids = xdo(env, "search", "--onlyvisible", *search)
            wid = ids[0] if ids else None
            time.sleep(0.1)
        if wid is None:
            return None
        xdo(env, "windowfocus", "--sync", wid)
        time.sleep(1.0)
        xdo(env, "key", "space")
        time.sleep(1.0)
        r = {"running": measure_x(p.pid, xvfb.pid, seconds)}
        xdo(env, "windowmove", "--sync", wid, "0", "0")
        xdo(env, "windowsize", "--sync", wid, str(XVFB_W), str(XVFB_H))
        time.sleep(1.0)
        r["maximised"] = measure_x(p.pid, xvfb.pid, seconds)
        xdo(env, "key", "space")
        time.sleep(1.0)
        r["stopped"] = measure_x(p.pid, xvfb.pid, seconds)
        r.update(process_facts(p.pid))
        return r
    finally:
        if p.poll() is None:
            p.terminate()
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


def window_section(tikko, seconds, repeat, peers):
    """Runs the window and its peer `repeat` times; prints their table of medians."""
    if not shutil.which("Xvfb") or not shutil.which("xdotool"):
        log("window: Xvfb or xdotool is not installed, no window figures")
        return
    runs = {"tikko --window": [], "tikko --window, SDL_RENDER_DRIVER=opengl": []}
    if peers:
        runs["Kronometer 2.3"] = []
        runs["GNOME Clocks 43 stopwatch"] = []
        runs["50 Hz X11 loop"] = []
    x11_loop = os.path.join(os.path.dirname(os.path.abspath(tikko)), "bench", "x11_loop")
    for k in range(repeat):
        for name in runs:
            log("run %d: %s" % (k + 1, name))
            if name.startswith("GNOME"):
                r = run_clocks(seconds)
            elif name.startswith("Kronometer"):
                r = run_space_peer(["kronometer"], ["--class", "kronometer"], seconds)
            elif name.startswith("50 Hz"):
                r = run_space_peer([x11_loop], ["--name", "^x11_loop$"], seconds)
            else:
                r = run_window(tikko, seconds,
                               {"SDL_RENDER_DRIVER": "opengl"} if "opengl" in name else None)
            runs[name].append(r)
            if r:
                log("  running %s\n  maximised %s\n  stopped %s" % (
                    brief_x(r["running"]), brief_x(r["maximised"]), brief_x(r["stopped"])))
            else:
                log("  did not run")

    names = list(runs)
    print()
    print("Window under Xvfb (%d x %d), medians of %d runs of %g s:" % (XVFB_W, XVFB_H, repeat,
                                                                       seconds))
    print()
    print("| measure | target | " + " | ".join(names) + " |")
    print("|---|---|" + "|".join("---" for _ in names) + "|")
    rows = [
        ("CPU, running, opening size", "running", "cpu", "<= 0.6 %"),
        ("CPU, running, opening size (scheduler)", "running", "sched", "<= 0.6 %"),
        ("X server CPU, running, opening size", "running", "xsched", "<= 0.5 %"),
        ("CPU, running, maximised", "maximised", "cpu", "<= 1 %"),
        ("CPU, running, maximised (scheduler)", "maximised", "sched", "<= 1 %"),
        ("X server CPU, running, maximised", "maximised", "xsched", "<= 1 %"),
        ("wake-ups a second, running, all threads", "running", "wakeups", "<= 50"),
        ("wake-ups a second, running, main thread", "running", "mainwakeups", ""),
        ("write calls to the X server a second, running", "running", "writes", "<= 50"),
        ("bytes to the X server a second, running", "running", "wbytes", ""),
        ("CPU, stopped", "stopped", "cpu", "<= 0.1 %"),
        ("CPU, stopped (scheduler)", "stopped", "sched", "<= 0.1 %"),
        ("X server CPU, stopped", "stopped", "xsched", "<= 0.1 %"),
        ("wake-ups a second, stopped, all threads", "stopped", "wakeups", "the clock's minute"),
        ("write calls to the X server a second, stopped", "stopped", "writes", "0"),
    ]
    for what, state, key, target in rows:
        cells = []
        for name in names:
            v = med(r[state][key] for r in runs[name] if r)
            cells.append("did not run" if v is None else fmt(v))
        print("| %s | %s | %s |" % (what, target, " | ".join(cells)))
    facts = []
    for name in names:
        rs = [r for r in runs[name] if r]
        facts.append("-" if not rs else "%d threads, %s" % (
            max(r["threads"] for r in rs), "GL loaded" if any(r["gl"] for r in rs) else "no GL"))
    print("| threads and GL at the end | | %s |" % " | ".join(facts))


if __name__ == "__main__":
    main()
