"""A program in a pseudo-terminal, and a model of the terminal it draws on.

  s = Session(argv, env, rows, cols)   # spawned as the session leader of a new pty
  t = s.send(b"\r")                    # monotonic ns just before the bytes went in
  s.wait_output(after=t)               # until output came after t and then stopped
  s.resize(rows, cols)                 # the window changes size (SIGWINCH)
  screen = s.replay()                  # everything read so far, through the model

The model knows enough of xterm for what ncurses and the terminal front end send with
TERM=xterm-256color. Also here: the braille form of a headless snapshot, to hold the model
against.
"""
import codecs
import fcntl
import os
import re
import signal
import struct
import termios
import threading
import time


CSI_RE = re.compile(r"\x1b\[([?>=!]?)([0-9;:]*)([ -/]*)([@-~])")
ESC_RE = re.compile(r"\x1b([ -/]*)([0-~])")


class Screen:
    """cell[y][x] holds one character, " " where nothing was drawn; feed() returns the
    cells whose character changed; unknown collects sequences the model skipped."""

    def __init__(self, rows, cols):
        self.rows, self.cols = rows, cols
        self.cell = [[" "] * cols for _ in range(rows)]
        self.y = self.x = 0
        self.top, self.bottom = 0, rows - 1
        self.wrap_pending = False
        self.last = " "
        self.tail = ""
        self.decoder = codecs.getincrementaldecoder("utf-8")("replace")
        self.unknown = set()
        self.changed = set()

    def resize(self, rows, cols):
        """The window changed size: what fits stays, as in xterm."""
        self.cell = [(row + [" "] * cols)[:cols] for row in self.cell[:rows]]
        self.cell += [[" "] * cols for _ in range(rows - len(self.cell))]
        self.rows, self.cols = rows, cols
        self.top, self.bottom = 0, rows - 1
        self.move(self.y, self.x)

    def text(self, y, x0, x1):
        return "".join(self.cell[y][x0:x1])

    def put_cell(self, y, x, ch):
        if self.cell[y][x] != ch:
            self.cell[y][x] = ch
            self.changed.add((y, x))

    def erase(self, y, x0, x1):
        for x in range(max(0, x0), min(self.cols, x1)):
            self.put_cell(y, x, " ")

    def scroll_up(self, n, top=None):
        top = self.top if top is None else top
        for _ in range(n):
            del self.cell[top]
            self.cell.insert(self.bottom, [" "] * self.cols)
        self.changed.update((y, x) for y in range(top, self.bottom + 1) for x in range(self.cols))

    def scroll_down(self, n, top=None):
        top = self.top if top is None else top
        for _ in range(n):
            del self.cell[self.bottom]
            self.cell.insert(top, [" "] * self.cols)
        self.changed.update((y, x) for y in range(top, self.bottom + 1) for x in range(self.cols))

    def linefeed(self):
        if self.y == self.bottom:
            self.scroll_up(1)
        elif self.y < self.rows - 1:
            self.y += 1

    def char(self, ch):
        if self.wrap_pending:
            self.x = 0
            self.linefeed()
            self.wrap_pending = False
        self.put_cell(self.y, self.x, ch)
        self.last = ch
        if self.x == self.cols - 1:
            self.wrap_pending = True
        else:
            self.x += 1

    def move(self, y, x):
        self.y = min(max(y, 0), self.rows - 1)
        self.x = min(max(x, 0), self.cols - 1)
        self.wrap_pending = False

    def csi(self, private, params, final):
        p = [int(v) if v else 0 for v in params.replace(":", ";").split(";")] if params else []
        a = p[0] if p else 0
        n = max(a, 1)
        if private:
            if final in "hlm":
                return          # modes; the alternate screen starts blank as this one did
            self.unknown.add("CSI " + private + params + final)
            return
        if final in "Hf":
            self.move((p[0] if p and p[0] else 1) - 1, (p[1] if len(p) > 1 and p[1] else 1) - 1)
        elif final == "A":
            self.move(self.y - n, self.x)
        elif final in "Be":
            self.move(self.y + n, self.x)
        elif final in "Ca":
            self.move(self.y, self.x + n)
        elif final == "D":
            self.move(self.y, self.x - n)
        elif final == "E":
            self.move(self.y + n, 0)
        elif final == "F":
            self.move(self.y - n, 0)
        elif final in "G`":
            self.move(self.y, n - 1)
        elif final == "d":
            self.move(n - 1, self.x)
        elif final == "b":
            for _ in range(n):
                self.char(self.last)
        elif final == "X":
            self.erase(self.y, self.x, self.x + n)
        elif final == "K":
            if a == 0:
                self.erase(self.y, self.x, self.cols)
            elif a == 1:
                self.erase(self.y, 0, self.x + 1)
            else:
                self.erase(self.y, 0, self.cols)
        elif final == "J":
            if a == 0:
                self.erase(self.y, self.x, self.cols)
                for y in range(self.y + 1, self.rows):
                    self.erase(y, 0, self.cols)
            elif a == 1:
                for y in range(self.y):
                    self.erase(y, 0, self.cols)
                self.erase(self.y, 0, self.x + 1)
            else:
                for y in range(self.rows):
                    self.erase(y, 0, self.cols)
        elif final == "r":
            self.top = (p[0] if p and p[0] else 1) - 1
            self.bottom = (p[1] if len(p) > 1 and p[1] else self.rows) - 1
            self.move(0, 0)
        elif final in "LM":
            if self.top <= self.y <= self.bottom:
                (self.scroll_down if final == "L" else self.scroll_up)(n, self.y)
        elif final == "S":
            self.scroll_up(n)
        elif final == "T":
            self.scroll_down(n)
        elif final == "@":
            row = self.cell[self.y]
            row[self.x:self.x] = [" "] * n
            del row[self.cols:]
            self.changed.update((self.y, x) for x in range(self.x, self.cols))
        elif final == "P":
            row = self.cell[self.y]
            del row[self.x:self.x + n]
            row.extend([" "] * (self.cols - len(row)))
            self.changed.update((self.y, x) for x in range(self.x, self.cols))
        elif final in "mtnchl":
            pass                # colours, window operations, reports, modes
        else:
            self.unknown.add("CSI " + params + final)

    def feed(self, data):
        """Applies bytes; returns the set of cells whose character changed."""
        self.changed = set()
        s = self.tail + self.decoder.decode(data)
        self.tail = ""
        i, end = 0, len(s)
        while i < end:
            ch = s[i]
            if ch == "\x1b":
                m = CSI_RE.match(s, i)
                if m:
                    self.csi(m.group(1), m.group(2), m.group(4))
                    i = m.end()
                    continue
                m = ESC_RE.match(s, i)
                if m and not (m.group(1) == "" and m.group(2) == "["):
                    inter, final = m.group(1), m.group(2)
                    if not inter:
                        if final == "D":
                            self.linefeed()
                        elif final == "E":
                            self.move(self.y, 0)
                            self.linefeed()
                        elif final == "M":
                            if self.y == self.top:
                                self.scroll_down(1)
                            else:
                                self.move(self.y - 1, self.x)
                    i = m.end()
                    continue
                if end - i < 32:
                    self.tail = s[i:]       # a sequence cut by the read
                    break
                self.unknown.add(repr(s[i:i + 8]))
                i += 1
            elif ch == "\r":
                self.move(self.y, 0)
                i += 1
            elif ch in "\n\x0b\x0c":
                self.linefeed()
                self.wrap_pending = False
                i += 1
            elif ch == "\b":
                self.move(self.y, self.x - 1)
                i += 1
            elif ch == "\t":
                self.move(self.y, (self.x // 8 + 1) * 8)
                i += 1
            elif ch < " " or ch == "\x7f":
                i += 1              # bell and other controls draw nothing
            else:
                self.char(ch)
                i += 1
        return self.changed


def read_pbm(path):
    """A 640 x 200 P4 picture as rows of bytes, high bit leftmost, 1 for ink."""
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 3:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    if fields != [b"P4", b"640", b"200"]:
        raise ValueError("%s: not a 640 x 200 PBM" % path)
    return data[pos + 1:]


# Braille dots 1 to 8 by their place (dx, dy) in a 2 x 4 character.
DOTS = ((0, 0, 0x01), (0, 1, 0x02), (0, 2, 0x04), (1, 0, 0x08), (1, 1, 0x10), (1, 2, 0x20),
        (0, 3, 0x40), (1, 3, 0x80))


def braille_rows(raster, half=False):
    """The picture's character rows as the terminal shows them: 320 x 50 characters, one
    dot a pixel, or at half size 160 x 25, a dot for each 2 x 2 pixels: all ink or all
    ground is that, a mixed block takes the colour that is scarce in the 10 x 6 pixels
    around it (a tie counts as a dark ground)."""
    def ink(x, y):
        return raster[y * 80 + x // 8] & (0x80 >> (x % 8))

    def half_dot(x, y):
        block = sum(1 for i in (0, 1) for j in (0, 1) if ink(x + i, y + j))
        if block in (0, 4):
            return block == 4
        around = [bool(ink(nx, ny)) for ny in range(max(0, y - 2), min(200, y + 4))
                  for nx in range(max(0, x - 4), min(640, x + 6))]
        return 2 * sum(around) < len(around)

    k = 2 if half else 1
    rows = []
    for r in range(200 // (4 * k)):
        row = []
        for c in range(640 // (2 * k)):
            dots = 0
            for dx, dy, bit in DOTS:
                x, y = (2 * c + dx) * k, (4 * r + dy) * k
                if half_dot(x, y) if half else ink(x, y):
                    dots |= bit
            row.append(chr(0x2800 + dots))
        rows.append("".join(row))
    return rows


class Session:
    def __init__(self, argv, env, rows, cols, cwd=None):
        if cwd:
            # posix_spawn cannot change directory; the shell does, then becomes argv.
            argv = ["/bin/sh", "-c", 'cd "$0" && exec "$@"', cwd] + list(argv)
        self.master, slave = os.openpty()
        self.size = (rows, cols)
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        path = os.ttyname(slave)
        # The child opens the terminal after setsid, so that it becomes its controlling
        # terminal, as in a terminal window.
        actions = [(os.POSIX_SPAWN_OPEN, 0, path, os.O_RDWR, 0),
                   (os.POSIX_SPAWN_DUP2, 0, 1), (os.POSIX_SPAWN_DUP2, 0, 2)]
        self.chunks = []            # (monotonic ns, bytes read)
        self.resizes = []           # (monotonic ns, rows, cols)
        self.t_spawn = time.monotonic_ns()
        self.pid = os.posix_spawnp(argv[0], argv, env, file_actions=actions, setsid=True)
        os.close(slave)
        self.exit_status = None
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        while True:
            try:
                b = os.read(self.master, 1 << 16)
            except OSError:
                return
            if not b:
                return
            self.chunks.append((time.monotonic_ns(), b))

    def send(self, data):
        t = time.monotonic_ns()
        os.write(self.master, data)
        return t

    def resize(self, rows, cols):
        self.resizes.append((time.monotonic_ns(), rows, cols))
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))

    def wait_output(self, after=None, quiet_s=0.3, timeout_s=10):
        """Waits for output later than `after` (default: the spawn), then for quiet_s
        without any; False when that did not happen within timeout_s."""
        after = self.t_spawn if after is None else after
        end = time.monotonic() + timeout_s
        while time.monotonic() < end:
            if self.chunks and self.chunks[-1][0] > after:
                if time.monotonic_ns() - self.chunks[-1][0] >= quiet_s * 1e9:
                    return True
            time.sleep(0.01)
        return False

    def replay(self, until=None):
        """The model after every chunk read (before `until`, monotonic ns), resizes in
        their place."""
        screen = Screen(*self.size)
        for _ in self.events(screen, until):
            pass
        return screen

    def events(self, screen, until=None):
        """Feeds the chunks to `screen` in time order; yields (time, changed cells)."""
        resizes = list(self.resizes)
        for t, b in list(self.chunks):
            if until is not None and t >= until:
                break
            while resizes and resizes[0][0] <= t:
                screen.resize(resizes[0][1], resizes[0][2])
                resizes.pop(0)
            yield t, screen.feed(b)

    def alive(self):
        if self.exit_status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.exit_status = status
        return self.exit_status is None

    def finish(self, keys=None, timeout_s=5):
        """Sends `keys` (or SIGTERM when None) and waits for the end; SIGKILL after
        timeout_s. Returns the wait status."""
        if self.alive():
            try:
                if keys:
                    self.send(keys)
                else:
                    os.kill(self.pid, signal.SIGTERM)
            except OSError:
                pass
        deadline = time.monotonic() + timeout_s
        while self.alive():
            if time.monotonic() > deadline:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
                self.exit_status = -1
                break
            time.sleep(0.02)
        self.reader.join(1)
        os.close(self.master)
        return self.exit_status


def tty_env(home):
    """The environment of a run: a UTF-8 locale, xterm with 256 colours, its own home."""
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("LC_") and k not in ("NO_COLOR", "COLUMNS", "LINES", "TMUX")}
    env.update(TERM="xterm-256color", LANG="C.UTF-8", HOME=home)
    return env
