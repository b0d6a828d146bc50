"""A program in a pseudo-terminal, and a model of the terminal it draws on.

  s = Session(argv, env, rows, cols)   # spawned as the session leader of a new pty
  t = s.send(b"\r")                    # monotonic ns just before the bytes went in
  s.wait_output(after=t)               # until output came after t and then stopped
  s.resize(rows, cols)                 # the window changes size (SIGWINCH)
  screen = s.replay()                  # everything read so far, through the model
  s.read_slowly(1000)                  # the far end reads 1,000 bytes a second (None: at once)
  s.stop_reading(); s.start_reading()  # it reads nothing meanwhile
  s.stop_output(); s.start_output()    # the terminal's output is stopped (XOFF, Scroll Lock)

The model knows enough of xterm for what ncurses and the terminal front end send with
TERM=xterm-256color. Also here: the braille form of a headless snapshot, to hold the model
against; a fake terminal that answers the program's queries as kitty or xterm would
(FakeTerminal, given to Session); and PixelScreen, a model that also draws the sixel images
and kitty graphics the pixel views send, with decoders of its own.
"""
import base64
import codecs
import fcntl
import os
import re
import signal
import struct
import termios
import threading
import time
import zlib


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
            if final in "hlmp":
                return          # modes, their queries; the alternate screen starts blank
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

    def string(self, kind, body):
        """A string sequence: kind "_", "P" or "]" and what it holds. Draws nothing here."""

    def feed(self, data):
        """Applies bytes; returns the set of cells whose character changed."""
        self.changed = set()
        s = self.tail + self.decoder.decode(data)
        self.tail = ""
        i, end = 0, len(s)
        while i < end:
            ch = s[i]
            if ch == "\x1b" and s[i + 1:i + 2] in ("_", "P", "]"):
                # A string: an application command (kitty graphics), a device control
                # string (sixel), an operating system command; each ends with ST (OSC
                # also with BEL).
                end_st = s.find("\x1b\\", i + 2)
                end_bel = s.find("\x07", i + 2) if s[i + 1] == "]" else -1
                ends = [e for e in (end_st, end_bel) if e >= 0]
                if not ends:
                    self.tail = s[i:]
                    break
                e = min(ends)
                self.string(s[i + 1], s[i + 2:e])
                i = e + (2 if e == end_st else 1)
                continue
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


def decode_png(data):
    """A palette PNG (1 or 8 bits a pixel) as (width, height, rows of 0xRRGGBB)."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("no PNG signature")
    pos, idat, palette = 8, b"", []
    width = height = depth = 0
    while True:
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if zlib.crc32(kind + body) != struct.unpack(">I", data[pos + 8 + n:pos + 12 + n])[0]:
            raise ValueError("bad CRC in %r" % kind)
        pos += 12 + n
        if kind == b"IHDR":
            width, height, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if ctype != 3 or interlace or depth not in (1, 8):
                raise ValueError("not a plain palette PNG")
        elif kind == b"PLTE":
            palette = [body[k] << 16 | body[k + 1] << 8 | body[k + 2]
                       for k in range(0, len(body) - 2, 3)]
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    raw = zlib.decompress(idat)
    stride = (width + 7) // 8 if depth == 1 else width
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 1] if i else 0
            b, c = prev[i], prev[i - 1] if i else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
            elif f:
                raise ValueError("PNG filter %d" % f)
        if depth == 1:
            rows.append([palette[line[x // 8] >> (7 - x % 8) & 1] for x in range(width)])
        else:
            rows.append([palette[line[x]] for x in range(width)])
        prev = line
    return width, height, rows


class PixelScreen(Screen):
    """The terminal's pixels beside its characters: cells of cell_w x cell_h pixels; px[y][x]
    is 0xRRGGBB where a picture painted, -1 elsewhere. Sixel images paint the screen (P2=1:
    only set bits) and clearing it takes them away; kitty images lie on top, kept apart.
    feed() returns the changed cells, and pixels() the terminal pixels that changed since
    the last call. Errors (what the model does not know) collect in `errors`."""

    def __init__(self, rows, cols, cell_w, cell_h):
        Screen.__init__(self, rows, cols)
        self.cell_w, self.cell_h = cell_w, cell_h
        self.px = [[-1] * (cols * cell_w) for _ in range(rows * cell_h)]
        self.images = {}            # id -> [pixels rows, placed at (x, y) or None]
        self.pending = None         # kitty command parts: (keys, data)
        self.errors = []
        self.dirty = []             # terminal pixels changed, as (x0, y0, x1, y1) boxes

    def resize(self, rows, cols, cell_w=None, cell_h=None):
        Screen.resize(self, rows, cols)
        self.cell_w = cell_w or self.cell_w
        self.cell_h = cell_h or self.cell_h
        self.px = [[-1] * (cols * self.cell_w) for _ in range(rows * self.cell_h)]
        self.dirty.append((0, 0, cols * self.cell_w, rows * self.cell_h))

    def csi(self, private, params, final):
        if not private and final == "J" and params in ("2", "3"):
            self.px = [[-1] * len(r) for r in self.px]
            self.dirty.append((0, 0, len(self.px[0]), len(self.px)))
        Screen.csi(self, private, params, final)

    def composite(self):
        """The screen's pixels with the kitty images on top."""
        out = [list(r) for r in self.px]
        for pic, at in self.images.values():
            if at is None:
                continue
            x0, y0 = at
            for y, row in enumerate(pic):
                if 0 <= y0 + y < len(out):
                    line = out[y0 + y]
                    for x, v in enumerate(row):
                        if 0 <= x0 + x < len(line):
                            line[x0 + x] = v
        return out

    def string(self, kind, body):
        try:
            if kind == "P" and "q" in body[:12]:
                self.sixel(body)
            elif kind == "_" and body.startswith("G"):
                self.kitty(body[1:])
        except (ValueError, IndexError, KeyError, zlib.error, struct.error) as e:
            self.errors.append("%s: %s" % (body[:20], e))

    def sixel(self, body):
        head, data = body.split("q", 1)
        p = [int(v or 0) for v in head.split(";")]
        if len(p) < 2 or p[1] != 1:
            raise ValueError("sixel image not transparent")
        x0, y0 = self.x * self.cell_w, self.y * self.cell_h
        regs, colour, x, y, i = {}, None, 0, 0, 0
        num = re.compile(r"\d*")

        def paint(c, n):
            nonlocal x
            bits = ord(c) - 63
            if not 0 <= bits < 64:
                raise ValueError("not a sixel %r" % c)
            if bits:
                if colour is None:
                    raise ValueError("painted before a colour")
                for b in range(6):
                    if bits >> b & 1:
                        row = self.px[y0 + y + b]
                        seg = row[x0 + x:x0 + x + n]
                        if len(seg) != n:
                            raise ValueError("painted outside the screen")
                        if any(v != colour for v in seg):
                            self.dirty.append((x0 + x, y0 + y + b, x0 + x + n, y0 + y + b + 1))
                            row[x0 + x:x0 + x + n] = [colour] * n
            x += n

        while i < len(data):
            c = data[i]
            i += 1
            if c == '"':
                m = re.compile(r"[\d;]*").match(data, i)
                i = m.end()
            elif c == "#":
                m = num.match(data, i)
                n = int(m.group())
                i = m.end()
                if data[i:i + 1] == ";":
                    m = re.compile(r";(\d+);(\d+);(\d+);(\d+)").match(data, i)
                    if not m or m.group(1) != "2":
                        raise ValueError("colour not in RGB")
                    r, g, b = (int(m.group(k)) for k in (2, 3, 4))
                    regs[n] = r << 16 | g << 8 | b
                    i = m.end()
                else:
                    colour = regs[n]
            elif c == "!":
                m = num.match(data, i)
                i = m.end()
                paint(data[i], int(m.group()))
                i += 1
            elif c == "$":
                x = 0
            elif c == "-":
                x, y = 0, y + 6
            else:
                paint(c, 1)

    def kitty(self, body):
        keytext, _, payload = body.partition(";")
        keys = dict(kv.split("=", 1) for kv in keytext.split(",") if kv)
        if self.pending:
            first, data = self.pending
            data += payload
        else:
            first, data = keys, payload
        if keys.get("m") == "1":
            self.pending = (first, data)
            return
        self.pending = None
        a = first.get("a", "t")
        iid = first.get("i")
        if a == "d":
            if iid in self.images and self.images[iid][1] is not None:
                pic, (x, y) = self.images[iid]
                self.dirty.append((x, y, x + len(pic[0]), y + len(pic)))
            self.images.pop(iid, None)
            return
        if a == "q":
            return
        raw = base64.b64decode(data)
        if first.get("f") == "100":
            w, h, pic = decode_png(raw)
        elif first.get("f") == "24" and first.get("o") == "z":
            w, h = int(first["s"]), int(first["v"])
            rgb = zlib.decompress(raw)
            if len(rgb) != 3 * w * h:
                raise ValueError("RGB of the wrong size")
            pic = [[rgb[3 * (y * w + x)] << 16 | rgb[3 * (y * w + x) + 1] << 8 |
                    rgb[3 * (y * w + x) + 2] for x in range(w)] for y in range(h)]
        else:
            raise ValueError("picture format %s" % first.get("f"))
        if a == "T":
            at = (self.x * self.cell_w + int(first.get("X", 0)),
                  self.y * self.cell_h + int(first.get("Y", 0)))
            self.images[iid] = [pic, at]
            self.dirty.append((at[0], at[1], at[0] + w, at[1] + h))
        elif a == "f":
            base, at = self.images[iid]
            x0, y0 = int(first.get("x", 0)), int(first.get("y", 0))
            for y in range(h):
                line = base[y0 + y]
                if len(line[x0:x0 + w]) != w:
                    raise ValueError("an edit outside the image")
                changed = [x for x in range(w) if line[x0 + x] != pic[y][x]]
                if changed and at is not None:
                    self.dirty.append((at[0] + x0 + changed[0], at[1] + y0 + y,
                                       at[0] + x0 + changed[-1] + 1, at[1] + y0 + y + 1))
                line[x0:x0 + w] = pic[y]
        else:
            raise ValueError("kitty action %s" % a)

    def pixels_changed(self):
        """The boxes (x0, y0, x1, y1, end excluded) of terminal pixels painted since the
        last call."""
        boxes, self.dirty = self.dirty, []
        return boxes


def lcd_from_pixels(px, x0, y0, scale):
    """The LCD's picture from terminal pixels at (x0, y0) and a scale: rows of 640 values,
    each the colour of one LCD pixel, or None where its square is not one colour."""
    rows = []
    for ly in range(200):
        row = []
        for lx in range(640):
            vals = {px[y0 + ly * scale + j][x0 + lx * scale + i]
                    for j in range(scale) for i in range(scale)} if scale > 1 else \
                {px[y0 + ly][x0 + lx]}
            row.append(vals.pop() if len(vals) == 1 else None)
        rows.append(row)
    return rows


# The fake terminals: what real ones answered to the program's queries (kitty 0.26.5,
# xterm 379), and the size of their cells.
TERMINALS = {
    "kitty": {"cell": (9, 18), "border": 0, "kitty": True, "cell_report": True, "sync": 2,
              "da1": "\x1b[?62;c"},
    "xterm-vt340": {"cell": (8, 17), "border": 2, "kitty": False, "cell_report": False,
                    "sync": 0, "da1": "\x1b[?63;1;2;4;6;9;15;16;22;28c"},
    "xterm": {"cell": (8, 17), "border": 2, "kitty": False, "cell_report": False, "sync": 0,
              "da1": "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"},
}


class FakeTerminal:
    """The far end of the pty answering the queries in what the program writes, as the
    named terminal does: the kitty graphics query, the cell and text area sizes, the mode
    query of synchronized output, the device attributes. `delay_s` holds the answers back;
    `refuse_edits` answers every kitty frame edit with an error, as a terminal without
    them would, and `refuse_pictures` every picture."""

    QUERY_RE = re.compile(r"\x1b_G([^\x1b]*)\x1b\\|\x1b\[(\??)([0-9;]*)(\$?)([a-zA-Z])")

    def __init__(self, name, delay_s=0.0, refuse_edits=False, refuse_pictures=False):
        self.name = name
        self.profile = TERMINALS[name]
        self.delay_s = delay_s
        self.refuse_edits = refuse_edits or refuse_pictures
        self.refuse_pictures = refuse_pictures
        self.tail = ""
        self.size = (0, 0)          # rows, cols: set by the session
        self.answered = []          # monotonic ns of each answer written

    def winsize_pixels(self, rows, cols):
        w, h = self.profile["cell"]
        b = self.profile["border"]
        return cols * w + 2 * b, rows * h + 2 * b

    def replies(self, data):
        text = self.tail + data.decode("latin-1")
        out, pos = [], 0
        for m in self.QUERY_RE.finditer(text):
            pos = m.end()
            if m.group(1) is not None:
                keys = dict(kv.split("=", 1) for kv in m.group(1).split(";")[0].split(",")
                            if "=" in kv)
                if keys.get("a") == "q" and self.profile["kitty"]:
                    out.append("\x1b_Gi=%s;OK\x1b\\" % keys.get("i"))
                elif keys.get("a") == "f" and self.refuse_edits and "i" in keys:
                    out.append("\x1b_Gi=%s;EINVAL:no frame editing\x1b\\" % keys["i"])
                elif keys.get("a") == "T" and self.refuse_pictures and "i" in keys:
                    out.append("\x1b_Gi=%s;EBADPNG:refused\x1b\\" % keys["i"])
                continue
            private, params, dollar, final = m.group(2, 3, 4, 5)
            rows, cols = self.size
            w, h = self.profile["cell"]
            if not private and final == "t" and self.profile["cell_report"]:
                if params == "16":
                    out.append("\x1b[6;%d;%dt" % (h, w))
                elif params == "14":
                    out.append("\x1b[4;%d;%dt" % (rows * h, cols * w))
            elif private and dollar and final == "p" and params == "2026":
                out.append("\x1b[?2026;%d$y" % self.profile["sync"])
            elif not private and final == "c" and params in ("", "0"):
                out.append(self.profile["da1"])
        # An escape near the end may be a query cut by the read; a picture's command may be
        # cut anywhere in its data, and its keys come first.
        cut = text.rfind("\x1b", pos)
        keep = 1 << 20 if text.startswith("\x1b_G", cut) else 64
        self.tail = text[cut:] if cut >= 0 and len(text) - cut < keep else ""
        return "".join(out).encode("latin-1")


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
    def __init__(self, argv, env, rows, cols, cwd=None, terminal=None):
        if cwd:
            # posix_spawn cannot change directory; the shell does, then becomes argv.
            argv = ["/bin/sh", "-c", 'cd "$0" && exec "$@"', cwd] + list(argv)
        self.master, slave = os.openpty()
        self.size = (rows, cols)
        self.terminal = terminal
        self.cell = terminal.profile["cell"] if terminal else None
        self.cell_at_start = self.cell
        fcntl.ioctl(slave, termios.TIOCSWINSZ, self._winsize(rows, cols))
        path = self.slave_path = os.ttyname(slave)
        self.read_rate = None       # bytes a second the far end reads; None: all at once
        self.reading = threading.Event()
        self.reading.set()
        self.closing = False
        self.flow_fd = None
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

    def _winsize(self, rows, cols):
        if self.terminal:
            self.terminal.size = (rows, cols)
            if self.cell:
                w, h = self.cell
                b = self.terminal.profile["border"]
                return struct.pack("HHHH", rows, cols, cols * w + 2 * b, rows * h + 2 * b)
        return struct.pack("HHHH", rows, cols, 0, 0)

    def _read(self):
        # Ends before finish() closes the master, whose number a later session may get.
        while not self.closing:
            if not self.reading.wait(0.05):
                continue
            rate = self.read_rate
            try:
                # A slow reader takes a fiftieth of a second's worth at a time.
                b = os.read(self.master, max(1, int(rate / 50)) if rate else 1 << 16)
            except OSError:
                return
            if not b:
                return
            self.chunks.append((time.monotonic_ns(), b))
            if rate:
                end = time.monotonic() + len(b) / rate
                while not self.closing and time.monotonic() < end:
                    time.sleep(min(0.01, max(0.0, end - time.monotonic())))
            if self.terminal:
                answer = self.terminal.replies(b)
                if answer:
                    threading.Thread(target=self._answer, args=(answer,), daemon=True).start()

    def _answer(self, answer):
        if self.terminal.delay_s:
            time.sleep(self.terminal.delay_s)
        try:
            os.write(self.master, answer)
            self.terminal.answered.append(time.monotonic_ns())
        except OSError:
            pass

    def read_slowly(self, rate):
        """The far end reads `rate` bytes a second from now on; None: all that comes."""
        self.read_rate = rate

    def stop_reading(self):
        """The far end reads nothing (from its next read on), and so answers nothing."""
        self.reading.clear()

    def start_reading(self):
        self.reading.set()

    def _flow(self, action):
        if self.flow_fd is None:
            self.flow_fd = os.open(self.slave_path, os.O_RDWR | os.O_NOCTTY)
        termios.tcflow(self.flow_fd, action)

    def stop_output(self):
        """The terminal's output stops, as after XOFF or Scroll Lock: the program's writes
        wait (tcflow TCOOFF on its side of the pty)."""
        self._flow(termios.TCOOFF)

    def start_output(self):
        self._flow(termios.TCOON)

    def send(self, data):
        t = time.monotonic_ns()
        os.write(self.master, data)
        return t

    def resize(self, rows, cols, cell=None):
        """The window changes size; `cell` (width, height) when its font changes too."""
        if cell:
            self.cell = cell
        self.resizes.append((time.monotonic_ns(), rows, cols, self.cell))
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, self._winsize(rows, cols))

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
        their place: a PixelScreen when the far end is a fake terminal with pixels."""
        screen = PixelScreen(*self.size, *self.cell_at_start) if self.cell else \
            Screen(*self.size)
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
                _, rows, cols, cell = resizes.pop(0)
                if isinstance(screen, PixelScreen):
                    screen.resize(rows, cols, *cell)
                else:
                    screen.resize(rows, cols)
            yield t, screen.feed(b)

    def follow(self, screen):
        """Feeds `screen` the chunks it has not seen yet, resizes in their place; for a
        model kept up to date as the run goes on."""
        fed, rz = getattr(screen, "fed", 0), getattr(screen, "resized", 0)
        chunks = list(self.chunks[fed:])
        for t, b in chunks:
            while rz < len(self.resizes) and self.resizes[rz][0] <= t:
                _, rows, cols, cell = self.resizes[rz]
                if isinstance(screen, PixelScreen):
                    screen.resize(rows, cols, *cell)
                else:
                    screen.resize(rows, cols)
                rz += 1
            screen.feed(b)
        screen.fed, screen.resized = fed + len(chunks), rz
        return screen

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
        self.closing = True
        self.reading.set()
        if self.flow_fd is not None:
            os.close(self.flow_fd)
        self.reader.join(5)
        os.close(self.master)
        return self.exit_status


def tty_env(home):
    """The environment of a run: a UTF-8 locale, xterm with 256 colours, its own home."""
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("LC_") and k not in ("NO_COLOR", "COLUMNS", "LINES", "TMUX", "STY",
                                                     "TIKKO_GRAPHICS", "KITTY_WINDOW_ID")}
    env.update(TERM="xterm-256color", LANG="C.UTF-8", HOME=home)
    return env
