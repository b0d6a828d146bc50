#!/usr/bin/env python3
"""What the terminal front end makes of its input: tikko --tty --record in a pseudo-terminal
(bench/ptyterm.py), the keys and clicks it took read back from the record.

- answers to the queries that come one byte at a time, 40 ms apart, are no keys, and still
  count (the kitty picture comes); Esc pressed alone is still the Esc key;
- a paste (bracketed paste, which the program turns on) is no keys, whole or cut into
  reads; the mode goes off on the way out, F10 and a crash alike;
- a dozen clicks in one read are a dozen clicks, in order with the keys around them;
- Esc then a digit, typed one after the other, is a function key: Esc 7 opens the history
  window, a lone Esc closes it once the wait for a digit has passed, Esc 0 ends the
  program as F10 does.

Usage: ttyinput.py TIKKO SOURCE_DIR
"""
import os
import queue
import signal
import sys
import threading
import time

sys.path.insert(0, os.path.join(sys.argv[2], "bench"))
from ptyterm import FakeTerminal, Session, tty_env  # noqa: E402
from ptychecks import FAILS, fail, run_cases, until  # noqa: E402

TIKKO = os.path.abspath(sys.argv[1])
F7, F10, ENTER, ESC = b"\x1b[18~", b"\x1b[21~", b"\r", b"\x1b"
PASTE_ON, PASTE_OFF = b"\x1b[?2004h", b"\x1b[?2004l"


class SlowSession(Session):
    """The far end answers as the fake terminal does, but one byte every `gap_s`, in the
    order of the queries, as over a congested link."""

    def __init__(self, *args, gap_s, **kw):
        self.gap_s = gap_s
        self.outbox = queue.Queue()
        self.answers_done = threading.Event()
        threading.Thread(target=self._trickle, daemon=True).start()
        Session.__init__(self, *args, **kw)

    def _answer(self, answer):
        self.outbox.put(answer)

    def _trickle(self):
        while True:
            answer = self.outbox.get()
            for k in range(len(answer)):
                time.sleep(self.gap_s)
                try:
                    os.write(self.master, answer[k:k + 1])
                except OSError:
                    return
            self.terminal.answered.append(time.monotonic_ns())
            if self.outbox.empty():
                self.answers_done.set()


class Run:
    """One run in the directory `work`, with its record."""

    def __init__(self, work, name, session=Session, terminal=None, rows=24, cols=80, **kw):
        self.dir = os.path.join(work, name)
        os.mkdir(self.dir)
        self.record = os.path.join(self.dir, "rec.txt")
        self.name = name
        self.s = session([TIKKO, "--tty", "--record", self.record, "laps.dat"],
                         tty_env(self.dir), rows, cols, cwd=self.dir, terminal=terminal, **kw)
        if not self.s.wait_output():
            fail("%s: no output at the start" % name)

    def events(self):
        """The record's keys and clicks, without the waits between them."""
        try:
            with open(self.record) as f:
                return [line.strip() for line in f
                        if line.startswith("key ") or line.startswith("click ")]
        except OSError:
            return []

    def output(self):
        return b"".join(b for _, b in list(self.s.chunks))

    def laps(self):
        try:
            with open(os.path.join(self.dir, "laps.dat"), "rb") as f:
                return f.read().count(b"\n")
        except OSError:
            return 0

    def finish(self, keys=F10):
        status = self.s.finish(keys)
        if status != 0:
            fail("%s: wait status %s after %r, not 0" % (self.name, status, keys))
        return status


def slow_answers(work):
    """The kitty terminal's answers, one byte every 40 ms."""
    r = Run(work, "slow", session=SlowSession, terminal=FakeTerminal("kitty"), gap_s=0.04)
    if not r.s.answers_done.wait(20):
        fail("slow answers: the fake terminal did not finish answering")
    if not until(lambda: b"\x1b_Ga=T" in r.output()):
        fail("slow answers: no kitty picture after the answers came")
    if r.events():
        fail("slow answers: taken for keys: %s" % ", ".join(r.events()[:12]))
    # Esc alone still acts: it closes the history window.
    r.s.send(F7)
    if not until(lambda: r.events() == ["key F7"]):
        fail("slow answers: F7 not read (%s)" % r.events())
    r.s.send(ESC)
    if not until(lambda: r.events() == ["key F7", "key Esc"]):
        fail("slow answers: Esc alone not read as Esc (%s)" % r.events())
    r.finish()
    if r.events() != ["key F7", "key Esc", "key F10"]:
        fail("slow answers: the record holds %s" % r.events())


def pastes(work):
    """A paste while the watch runs: whole in one read, and cut into three."""
    r = Run(work, "paste")
    if PASTE_ON not in r.output():
        fail("paste: bracketed paste was not turned on")
    r.s.send(ENTER)
    if not until(lambda: r.events() == ["key Enter"]):
        fail("paste: Enter not read (%s)" % r.events())
    r.s.send(b"\x1b[200~hello world\r\n S\x1b[21~\x1b[201~")
    for part in (b"\x1b[200~ one two", b"\r\nthree\x1b", b"[201~"):
        r.s.send(part)
        time.sleep(0.1)
    # A key after the pastes still acts, and shows that they were read before it.
    r.s.send(b"S")
    if not until(lambda: len(r.events()) >= 2):
        fail("paste: the key after the pastes not read")
    r.finish()
    if r.events() != ["key Enter", "key S", "key F10"]:
        fail("paste: the record holds %s, not Enter, S, F10" % r.events())
    # Started, one last split at F10: one lap, none from the pasted spaces and Enters.
    if r.laps() != 1:
        fail("paste: %d laps in the lap file, not 1" % r.laps())
    out = r.output()
    if out.rfind(PASTE_OFF) < out.rfind(PASTE_ON):
        fail("paste: bracketed paste still on after F10")

    # A crash puts the terminal back with the mode off too.
    c = Run(work, "crash")
    before = len(c.output())
    os.kill(c.s.pid, signal.SIGSEGV)
    if not until(lambda: not c.s.alive()):
        fail("paste: SIGSEGV did not end the program")
    c.s.finish()
    if PASTE_OFF not in c.output()[before:]:
        fail("paste: bracketed paste still on after a crash")


def clicks(work):
    """A key, a dozen clicks and a key in one read, on the LCD away from the key bar."""
    r = Run(work, "clicks")
    burst = b"a" + b"".join(b"\x1b[<0;%d;10M\x1b[<0;%d;10m" % (c, c) for c in range(21, 33))
    r.s.send(burst + b"b")
    if not until(lambda: len(r.events()) >= 14):
        fail("clicks: only %d of 14 keys and clicks read" % len(r.events()))
    r.finish()
    # The text rendition at 80 x 24: a cell's middle pixel, the row under the top line
    # left out.
    want = ["key a"] + ["click %d 84" % ((c - 1) * 8 + 4) for c in range(21, 33)] + \
        ["key b", "key F10"]
    if r.events() != want:
        fail("clicks: the record holds %s" % r.events())


def screen_text(r):
    screen = r.s.replay()
    return "\n".join(screen.text(y, 0, screen.cols) for y in range(screen.rows))


def esc_digits(work):
    """Esc, then 7 a moment later (a read of its own); a lone Esc; Esc, then 0."""
    r = Run(work, "escdigit")
    r.s.send(ESC)
    time.sleep(0.2)
    r.s.send(b"7")
    if not until(lambda: r.events() == ["key F7"] and "History" in screen_text(r)):
        fail("Esc 7: no F7, no history window (%s)" % r.events())
    r.s.send(ESC)
    if not until(lambda: r.events() == ["key F7", "key Esc"] and
                 "History" not in screen_text(r) and "Total Time" in screen_text(r)):
        fail("lone Esc: the history window not closed (%s)" % r.events())
    r.s.send(ESC)
    time.sleep(0.2)
    r.finish(b"0")
    if r.events() != ["key F7", "key Esc", "key F10"]:
        fail("Esc 0: the record holds %s, not F7, Esc, F10" % r.events())


def main():
    return run_cases("tikko_ttyinput_", (slow_answers, pastes, clicks, esc_digits),
                     "terminal input test passed")


if __name__ == "__main__":
    sys.exit(main())
