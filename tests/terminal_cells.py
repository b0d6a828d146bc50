#!/usr/bin/env python3
"""The text rendition as a reference to hold a real terminal's window against.

  terminal_cells.py capture TIKKO DIR COLS ROWS
      runs tikko in a detached tmux of COLS x ROWS cells, on DIR/laps.dat, and writes what
      its pane shows (characters and their colours) in the states the terminal tests visit:
      DIR/ref_0.ans the start, ref_1.ans the history window, ref_2.ans the About window,
      ref_3.ans the main screen after it closed.
  terminal_cells.py show DIR
      in a terminal: shows ref_0.ans, ref_1.ans, ... in turn, each until DIR/next_K
      appears, having made DIR/shown_K once it is drawn; then clears the screen.

A real terminal showing tikko and the same terminal showing these files must look the
same but for the top line, whose clock goes on.
"""
import os
import shutil
import subprocess
import sys
import time

# The keys to each state, a text it shows and one it does not.
STATES = [([], "Lap #", "History"), (["F7"], "History - Press F7", "Questions"),
          (["F7", "F1"], "Questions and reports", "History"), (["x"], "Lap #", "Questions")]
LIMIT_S = 20


def capture(tikko, folder, cols, rows):
    sock = "tikko-cells-%d" % os.getpid()
    tm = ["tmux", "-u", "-L", sock]
    subprocess.run(tm + ["-f", "/dev/null", "new-session", "-d", "-x", str(cols), "-y",
                         str(rows), "-s", "tk", "cd '%s' && LANG=C.UTF-8 '%s' laps.dat; sleep 60"
                         % (folder, tikko)], check=True)
    subprocess.run(tm + ["set-option", "-t", "tk", "window-size", "manual"])
    try:
        for k, (keys, mark, absent) in enumerate(STATES):
            for key in keys:
                subprocess.run(tm + ["send-keys", "-t", "tk", key])
            end = time.monotonic() + LIMIT_S
            before = None
            while True:
                shown = subprocess.run(tm + ["capture-pane", "-p", "-e", "-N", "-t", "tk"],
                                       capture_output=True, text=True).stdout
                # The state drawn, and the same twice running: no frame on its way.
                if mark in shown and absent not in shown and shown == before:
                    break
                if time.monotonic() > end:
                    sys.exit("state %d (%s) never showed:\n%s" % (k, mark, shown))
                before = shown
                time.sleep(0.05)
            with open(os.path.join(folder, "ref_%d.ans" % k), "w") as f:
                f.write(shown)
        subprocess.run(tm + ["send-keys", "-t", "tk", "F10"])
    finally:
        subprocess.run(tm + ["kill-server"], capture_output=True)
        try:
            os.remove(os.path.join(os.environ.get("TMUX_TMPDIR", "/tmp"),
                                   "tmux-%d" % os.getuid(), sock))
        except OSError:
            pass


def show(folder):
    out = sys.stdout
    # On the alternate screen, as tikko draws: the window's scroll bar stays as it is then.
    out.write("\x1b[?1049h")
    k = 0
    while os.path.exists(os.path.join(folder, "ref_%d.ans" % k)):
        lines = open(os.path.join(folder, "ref_%d.ans" % k)).read().split("\n")
        out.write("\x1b[?25l\x1b[0m\x1b[H\x1b[2J")
        # The colours of one line go on into the next, as the capture wrote them.
        for row, line in enumerate(lines):
            if line:
                out.write("\x1b[%d;1H%s" % (row + 1, line))
        out.write("\x1b[0m")
        out.flush()
        open(os.path.join(folder, "shown_%d" % k), "w").close()
        while not os.path.exists(os.path.join(folder, "next_%d" % k)):
            time.sleep(0.05)
        k += 1
    out.write("\x1b[0m\x1b[H\x1b[2J\x1b[?1049l\x1b[?25h")
    out.flush()


def main():
    if sys.argv[1:2] == ["capture"] and len(sys.argv) == 6:
        if not shutil.which("tmux"):
            sys.exit("tmux is not installed")
        capture(os.path.abspath(sys.argv[2]), sys.argv[3], int(sys.argv[4]), int(sys.argv[5]))
    elif sys.argv[1:2] == ["show"] and len(sys.argv) == 3:
        show(sys.argv[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
