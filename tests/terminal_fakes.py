"""Fake terminals beyond bench/ptyterm.py's kitty and xterm: the answers that Konsole 22.12,
mlterm 3.9 and foot 1.13 gave to the program's round of queries (their name and version,
their secondary device attributes, the largest sixel picture they take), and models of
what they do with pictures, as measured in each:

  Konsole  kitty pictures as kitty draws them, but frame edits (a=f) ignored, unanswered;
           in sixel a colour defined just before a graphics new line is lost, and the
           register keeps its own colour (VT340's: 1 is blue)
  mlterm   a sixel picture takes over every cell its painted pixels reach: what it does
           not paint there shows the background; colours also in bytes (form 3)
  foot     a sixel picture cuts the cells its box touches out of the earlier pictures and
           keeps them only under itself: the rest of those cells shows the background
  xterm    a sixel picture larger than the limit it reports is refused

FakeTerminal and PixelScreen here take the profile's name as bench/ptyterm.py's do.
"""
import re

import ptyterm

PROFILES = {
    "kitty": dict(ptyterm.TERMINALS["kitty"], version="kitty(0.26.5)", da2="1;4000;26"),
    "xterm-vt340": dict(ptyterm.TERMINALS["xterm-vt340"], version="XTerm(379)",
                        da2="19;379;0", graphics=(1000, 1000)),
    "xterm": dict(ptyterm.TERMINALS["xterm"], version="XTerm(379)", da2="41;379;0"),
    "konsole": {"cell": (8, 17), "border": 1, "kitty": True, "cell_report": True, "sync": None,
                "da1": "\x1b[?62;1;4c", "version": "Konsole 22.12.3", "da2": "1;115;0",
                "graphics": (16384, 16384), "ignores_edits": True,
                "loses_colour_before_newline": True},
    "mlterm": {"cell": (10, 19), "border": 0, "kitty": False, "cell_report": True, "sync": 0,
               "da1": "\x1b[?63;1;2;3;4;6;7;15;18;22;29c", "version": None,
               "da2": "24;279;0", "graphics": None, "takes_cells": True},
    "foot": {"cell": (8, 17), "border": 0, "kitty": False, "cell_report": True, "sync": 2,
             "da1": "\x1b[?62;4;22c", "version": "foot(1.13.1)", "da2": "1;011301;0",
             "graphics": (10000, 10000), "cuts_cells": True},
}

MORE_RE = re.compile(r"\x1b\[(>q|>c|\?2;4;0S)")
# A colour definition that a graphics new line follows at once, and VT340's own colours of
# the first registers, in percent.
LOST_COLOUR_RE = re.compile(r"#(\d+);\d;\d+;\d+;\d+(?=-)")
VT340_COLOURS = {0: "0;0;0", 1: "20;20;80", 2: "80;13;13", 3: "20;80;20"}


class FakeTerminal(ptyterm.FakeTerminal):
    """Answers also XTVERSION, the secondary device attributes and XTSMGRAPHICS, before the
    device attributes, in the order the queries came; a terminal whose profile has no sync
    does not answer the mode query."""

    def __init__(self, name, **kw):
        ptyterm.TERMINALS.setdefault(name, PROFILES[name])
        ptyterm.FakeTerminal.__init__(self, name, **kw)
        self.more = PROFILES[name]
        self.no_sync = self.more["sync"] is None
        self.profile = dict(self.more, sync=0) if self.no_sync else self.more
        self.more_tail = ""

    def replies(self, data):
        text = self.more_tail + data.decode("latin-1")
        cut = text.rfind("\x1b")
        if cut >= 0 and len(text) - cut < 12:
            text, self.more_tail = text[:cut], text[cut:]
        else:
            self.more_tail = ""
        out = ptyterm.FakeTerminal.replies(self, data).decode("latin-1")
        if self.no_sync:
            out = out.replace("\x1b[?2026;0$y", "")
        more = ""
        for m in MORE_RE.finditer(text):
            q = m.group(1)
            if q == ">q" and self.more.get("version"):
                more += "\x1bP>|%s\x1b\\" % self.more["version"]
            elif q == "?2;4;0S":
                g = self.more.get("graphics")
                more += "\x1b[?2;0;%d;%dS" % g if g else "\x1b[?2;3;0S"
            elif q == ">c" and self.more.get("da2"):
                more += "\x1b[>%sc" % self.more["da2"]
        da1 = self.more["da1"]
        if more and out.endswith(da1):
            out = out[:-len(da1)] + more + da1
        else:
            out += more
        return out.encode("latin-1")


class PixelScreen(ptyterm.PixelScreen):
    """The pictures as the named terminal shows them (see the module's notes)."""

    def __init__(self, rows, cols, cell_w, cell_h, name="xterm-vt340"):
        ptyterm.PixelScreen.__init__(self, rows, cols, cell_w, cell_h)
        self.profile = PROFILES[name]

    def kitty(self, body):
        keys = dict(kv.split("=", 1) for kv in body.partition(";")[0].split(",") if "=" in kv)
        if self.profile.get("ignores_edits"):
            # An edit, in one part or several, goes by as if it never came.
            if getattr(self, "skipping", False) or (keys.get("a") == "f" and not self.pending):
                self.skipping = keys.get("m") == "1"
                return
        ptyterm.PixelScreen.kitty(self, body)

    def sixel(self, body):
        head, data = body.split("q", 1)
        x0, y0 = self.x * self.cell_w, self.y * self.cell_h
        limit = self.profile.get("graphics")
        raster = re.match(r'"(\d+);(\d+);(\d+);(\d+)', data)
        if raster and limit and (int(raster.group(3)) > limit[0] or
                                 int(raster.group(4)) > limit[1]):
            return      # refused whole, as xterm does
        # Colours in bytes (form 3) become percent for the base; the colours come out in
        # the form they were given, as the base keeps them.
        data = re.sub(r"#(\d+);3;(\d+);(\d+);(\d+)", lambda m: "#%s;2;%s;%s;%s" % m.groups(),
                      data)
        if self.profile.get("loses_colour_before_newline"):
            data = LOST_COLOUR_RE.sub(
                lambda m: "#%s;2;%s" % (m.group(1), VT340_COLOURS.get(int(m.group(1)), "50;50;50")),
                data)
        if self.profile.get("cuts_cells") and raster:
            # The cells the box touches lose what lies outside the box.
            w, h = int(raster.group(3)), int(raster.group(4))
            x1 = x0 + -(-w // self.cell_w) * self.cell_w
            y1 = y0 + -(-h // self.cell_h) * self.cell_h
            for y in range(y0, min(y1, len(self.px))):
                for x in range(x0, min(x1, len(self.px[y]))):
                    if x >= x0 + w or y >= y0 + h:
                        self.px[y][x] = -1
        if not self.profile.get("takes_cells"):
            return ptyterm.PixelScreen.sixel(self, head + "q" + data)
        # Paint on a blank screen of the same size, then lay the picture's cells over ours.
        saved, self.px = self.px, [[-1] * len(r) for r in self.px]
        dirty = len(self.dirty)
        try:
            ptyterm.PixelScreen.sixel(self, head + "q" + data)
        finally:
            painted, self.px = self.px, saved
            del self.dirty[dirty:]
        right = bottom = 0
        for y, row in enumerate(painted):
            for x, v in enumerate(row):
                if v != -1:
                    right, bottom = max(right, x + 1), max(bottom, y + 1)
        if not right:
            return
        x1 = -(-right // self.cell_w) * self.cell_w
        y1 = -(-bottom // self.cell_h) * self.cell_h
        for y in range(y0, min(y1, len(self.px))):
            for x in range(x0, min(x1, len(self.px[y]))):
                self.px[y][x] = painted[y][x]
        self.dirty.append((x0, y0, x1, y1))
