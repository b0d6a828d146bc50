#!/usr/bin/env python3
"""Damaged lap files through the real program: each is restored, paged and exported exactly as
a clean file holding only what the readers' rules accept, and in bounded memory.

The readers' rules, as this file models them: text mode drops every CR and ends at 0x1A;
a read takes at most 39 characters (restore and the history count) or 29 (a history page),
so a long line arrives in pieces, each judged on its own; a piece is a lap when it is 24
characters up to its line feed (a NUL ends it early), has ":" at index 2, and both fields
are time texts in range. The history count counts every piece.

usage: fault_lapdata.py path/to/tikko WORKDIR
"""
import os
import signal
import subprocess
import sys
import time

TIKKO, WORK = sys.argv[1], sys.argv[2]
# The groups of cases to run; none named runs them all. The million lines take most of
# the time, so their three checks are groups of their own and can run side by side.
GROUPS = {"small": (lambda name: name != "million-lines", ("restore", "export", "append")),
          "million-restore": (lambda name: name == "million-lines", ("restore",)),
          "million-export": (lambda name: name == "million-lines", ("export",)),
          "million-append": (lambda name: name == "million-lines", ("append",))}
WANTED = sys.argv[3:] or list(GROUPS)
FAILS = 0
# Growth over a run on a small file that the readers may use, in kilobytes: what a reader
# keeps must not grow with the file.
RSS_SLACK_KB = 4096

PAGE_KEYS = ["F7", "Down", "F9", "F9", "Right", "Left", "F10", "Up"]


def fail(msg):
    global FAILS
    FAILS += 1
    print("FAIL: " + msg, flush=True)


def tt(h):
    return "%2d:%02d:%02d.%02d" % (h // 360000 % 24, h // 6000 % 60, h // 100 % 60, h % 100)


def laps(n, first=1, step=100, eol=b"\r\n"):
    out = []
    t = 0
    for k in range(first, first + n):
        t += step + k % 100
        out.append((tt(step + k % 100) + " " + tt(t)).encode() + eol)
    return b"".join(out)


def pieces(data, limit):
    text = data.split(b"\x1a", 1)[0].replace(b"\r", b"")
    out = []
    size = limit - 1
    for line in text.splitlines(keepends=True):
        for at in range(0, len(line), size):
            out.append(line[at:at + size])
    return out


def time_text(s):
    digit = lambda c: 48 <= c <= 57
    if not (s[0] == 32 or digit(s[0])) or not digit(s[1]):
        return False
    if not all(digit(s[k]) for k in (3, 4, 6, 7, 9, 10)):
        return False
    hour = (0 if s[0] == 32 else s[0] - 48) * 10 + s[1] - 48
    return hour <= 23 and s[3] <= 53 and s[6] <= 53


def accepted(piece):
    s = piece.split(b"\0", 1)[0]
    return len(s) == 24 and s[23] == 10 and s[2] == 58 and time_text(s[:11]) and time_text(s[12:23])


def model(data):
    restore = [p[:23] for p in pieces(data, 40) if accepted(p)]
    count = len(pieces(data, 40))
    page = [p[:23] for p in pieces(data, 30) if accepted(p)]
    return restore, count, page


def pbm(path):
    b = open(path, "rb").read()
    parts = b.split(maxsplit=3)
    w, h = int(parts[1]), int(parts[2])
    return w, h, parts[3][-(w + 7) // 8 * h:]


def same_area(a, b, x1, y1, x2, y2):
    wa, ha, pa = pbm(a)
    wb, hb, pb = pbm(b)
    if (wa, ha) != (wb, hb):
        return False
    stride = (wa + 7) // 8
    for y in range(y1, y2 + 1):
        for x in range(x1, x2 + 1):
            bit = 0x80 >> (x % 8)
            if (pa[y * stride + x // 8] & bit) != (pb[y * stride + x // 8] & bit):
                return False
    return True


def measured_env():
    """The environment of a run whose memory is measured. Under AddressSanitizer freed
    memory is held back for a while to catch late uses, which a program that allocates and
    frees as it reads (each opening of the lap file takes a buffer) would show as growth."""
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":quarantine_size_mb=0").lstrip(":")
    return env


def run(dirname, data, script):
    """Runs the script on lap file LAPS.DAT holding `data`; (exit code, stderr, peak KB).
    The script ends in a long wait, during which the program's peak memory is read; SIGTERM
    then ends it as F10 does."""
    d = os.path.join(WORK, dirname)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "LAPS.DAT"), "wb") as f:
        f.write(data)
    with open(os.path.join(d, "s.txt"), "w") as f:
        f.write(script + "snap done.pbm\nwait 86000\n")
    done = os.path.join(d, "done.pbm")
    with open(os.path.join(d, "err.txt"), "wb") as err:
        p = subprocess.Popen([TIKKO, "--script", "s.txt", "LAPS.DAT"], cwd=d,
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err,
                             env=measured_env())
        peak = 0
        deadline = time.monotonic() + 300
        while p.poll() is None and not os.path.exists(done) and time.monotonic() < deadline:
            time.sleep(0.02)
        if os.path.exists(done):
            time.sleep(0.05)   # the picture is written; the wait has begun
            with open("/proc/%d/status" % p.pid) as st:
                for line in st:
                    if line.startswith("VmHWM:"):
                        peak = int(line.split()[1])
        p.send_signal(signal.SIGTERM)
        try:
            rc = p.wait(timeout=60)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
            rc = "hang"
    return rc, open(os.path.join(d, "err.txt")).read(), peak


def page_script(prefix):
    lines = []
    for n, key in enumerate(PAGE_KEYS):
        lines.append("key " + key)
        lines.append("snap %s%d.pbm" % (prefix, n))
    lines.append("key Esc")
    return "\n".join(lines) + "\n"


def check(name, data, baseline_kb):
    restore, count, page = model(data)
    crlf = lambda texts: b"".join(t + b"\r\n" for t in texts)
    # The clean files: the accepted laps alone for the restore; for the pages the laps a
    # page accepts and as many foreign lines as the count has pieces beyond them.
    rc, err, _ = run(name + "/ref-restore", crlf(restore), "snap restore.pbm\n")
    rc2, err2, _ = run(name + "/ref-history", b"x\r\n" * (count - len(page)) + crlf(page),
                       page_script("page"))
    if rc != 0 or rc2 != 0:
        fail("%s: a reference run ended with %s %s / %s %s" % (name, rc, err, rc2, err2))
        return
    rc, err, rss = run(name + "/damaged", data, "snap restore.pbm\n" + page_script("page"))
    d = os.path.join(WORK, name)
    if rc != 0 or err:
        fail("%s: exit %s, stderr %r" % (name, rc, err[:200]))
        return
    ok = True
    if not same_area(d + "/damaged/restore.pbm", d + "/ref-restore/restore.pbm", 0, 0, 639, 199):
        fail("%s: the restored screen differs from the clean file's" % name)
        ok = False
    for n in range(len(PAGE_KEYS)):
        # The client area of the history window.
        if not same_area(d + "/damaged/page%d.pbm" % n, d + "/ref-history/page%d.pbm" % n,
                         12, 24, 628, 182):
            fail("%s: history page after %s differs from the clean file's" %
                 (name, " ".join(PAGE_KEYS[:n + 1])))
            ok = False
            break
    if rss > baseline_kb + RSS_SLACK_KB:
        fail("%s: %d KB at most in use, %d KB on a small file" % (name, rss, baseline_kb))
        ok = False
    if ok:
        print("ok: %s (%d bytes): %d laps restored, %d pieces counted, %d laps paged, %d KB"
              % (name, len(data), len(restore), count, len(page), rss), flush=True)


def hund(text):
    t = text.decode()
    return ((int(t[0:2].strip() or 0) * 60 + int(t[3:5])) * 60 + int(t[6:8])) * 100 + int(t[9:11])


def check_append(name, data):
    """Laps recorded after restoring the file are restored by the next run, after the old."""
    restore, _, _ = model(data)
    rc, err, _ = run(name + "/append", data, "key F3\nwait 1\nkey Space\nkey F10\n")
    after = open(os.path.join(WORK, name, "append", "LAPS.DAT"), "rb").read()
    total = tt(hund(restore[-1][12:23]) + 100).encode()
    want = restore + [b" 0:00:01.00 " + total, b" 0:00:00.00 " + total]
    got, _, _ = model(after)
    if rc != 0 or got != want:
        fail("%s: laps recorded after the restore: exit %s, the next restore reads %s" %
             (name, rc, [g.decode(errors="replace") for g in got[-3:]]))
    else:
        print("ok: %s: two laps recorded after it are restored next time" % name, flush=True)


def lap_text(h):
    return "%d:%02d:%02d.%02d" % (h // 360000, h // 6000 % 60, h // 100 % 60, h % 100)


def seconds_text(h):
    return "%d.%02d" % (h // 100, h % 100)


def want_export(fmt, restore):
    """The export of the laps `restore` finds, as the README gives it."""
    rows = [(k + 1, hund(t[:11]), hund(t[12:23])) for k, t in enumerate(restore)]
    if fmt == "csv":
        return "lap,lap_time,total_time,lap_seconds,total_seconds\r\n" + "".join(
            "%d,%s,%s,%s,%s\r\n" % (n, lap_text(a), lap_text(b), seconds_text(a), seconds_text(b))
            for n, a, b in rows)
    out = '{\n  "file": "LAPS.DAT",\n  "laps": ['
    out += ",".join('\n    {"lap": %d, "lap_time": "%s", "total_time": "%s", "lap_seconds": %s, '
                    '"total_seconds": %s}' % (n, lap_text(a), lap_text(b), seconds_text(a),
                                              seconds_text(b)) for n, a, b in rows)
    if not rows:
        return out + "]\n}\n"
    best = min(rows, key=lambda r: r[1])
    worst = max(rows, key=lambda r: r[1])
    mean = (2 * sum(r[1] for r in rows) + len(rows)) // (2 * len(rows))
    ref = lambda r: '{"lap": %d, "lap_time": "%s"}' % (r[0], lap_text(r[1]))
    return out + '\n  ],\n  "best": %s,\n  "worst": %s,\n  "mean_lap_seconds": %s\n}\n' % (
        ref(best), ref(worst), seconds_text(mean))


def export(dirname, data, fmt, want):
    """--export FMT of lap file LAPS.DAT holding `data`: (exit code, output, peak KB). The
    peak is read while the program still writes, held up by a pipe that is read no further
    until then; 0 for an output too short to hold it up."""
    d = os.path.join(WORK, dirname)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "LAPS.DAT"), "wb") as f:
        f.write(data)
    p = subprocess.Popen([TIKKO, "--export", fmt, "LAPS.DAT"], cwd=d, stdin=subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=measured_env())
    chunks, got, peak = [], 0, 0
    hold = len(want) - 4 * 65536   # what the pipe and the program's buffer cannot take
    while True:
        if hold > 0 and got >= hold and not peak:
            with open("/proc/%d/status" % p.pid) as st:
                for line in st:
                    if line.startswith("VmHWM:"):
                        peak = int(line.split()[1])
        b = os.read(p.stdout.fileno(), min(65536, hold - got) if hold > got else 65536)
        if not b:
            break
        chunks.append(b)
        got += len(b)
    rc = p.wait()
    p.stdout.close()
    return rc, b"".join(chunks).decode(), peak


def check_export(name, data, baseline_kb):
    """Both exports hold what the restore finds, and a long one takes no more memory than
    a run of the watch on a small file."""
    restore, _, _ = model(data)
    for fmt in ("csv", "json"):
        want = want_export(fmt, restore)
        rc, out, kb = export(name + "/export", data, fmt, want)
        if rc != 0 or out != want:
            fail("%s: --export %s gave exit %s and %s" % (name, fmt, rc, out[:120].encode()))
        elif kb > baseline_kb + RSS_SLACK_KB:
            fail("%s: --export %s took %d KB while writing, the watch on a small file %d KB" %
                 (name, fmt, kb, baseline_kb))
        else:
            print("ok: %s: --export %s, %d laps%s" % (name, fmt, len(restore),
                  ", %d KB while writing %d MB" % (kb, len(want) >> 20) if kb else ""), flush=True)


def main():
    rc, _, baseline = run("baseline", laps(3), "snap restore.pbm\n" + page_script("page"))
    if rc != 0 or baseline == 0:
        fail("the run on a small lap file gave exit %s and no peak memory" % rc)
    print("baseline: %d KB at most in use" % baseline)

    cases = []
    cases.append(("nul-bytes", laps(4) + b" 0:00:05.00\0 0:00:05.00\r\n\0" + laps(2, 10)
                  + b"\0\0\0\r\n" + laps(3, 20)[:-2] + b"\0\r\n" + laps(12, 30)))
    # A 10 MB line whose last 39-character piece is a lap text: the restore takes it, a
    # page (29-character pieces) does not.
    n = 39 * 256410
    while n % 29 == 0:
        n += 39
    cases.append(("ten-mb-line", laps(5) + b"y" * n + b" 0:00:09.00  0:00:09.00\r\n" + laps(11, 40)))
    cases.append(("cr-only-ends", laps(8, eol=b"\r") + b"\r\n" + laps(3, 50, eol=b"\r") + b"\n"
                  + laps(14, 60)))
    cases.append(("eof-mark-inside", laps(13) + b"\x1a" + laps(5, 70)))
    cases.append(("eof-mark-in-a-line", laps(3) + b" 0:00:0\x1a4.00  0:00:04.00\r\n" + laps(9, 80)))
    bad = [b" 0:61:00.00  0:01:00.00", b"24:00:00.00  0:00:01.00", b" 0:00:61.00  0:00:01.00",
           b" 0:00:01.00 24:00:01.00", b" 0:0a:01.00  0:00:01.00", b"x0:00:01.00  0:00:01.00",
           b" 0: 0:01.00  0:00:01.00", b" 0:00:01.0   0:00:01.00", b"9 :00:01.00  0:00:01.00",
           b" 0-00-01.00  0:00:01.00", b"99:99:99.99 99:99:99.99"]
    good = [b"23:59:59.99 23:59:59.99", b" 0:00:00.00  0:00:00.00", b"09:05:07.03 19:59:59.99"]
    mixed = laps(2)
    for k, b in enumerate(bad):
        mixed += b + b"\r\n" + laps(1, 100 + k)
    mixed += b"".join(g + b"\r\n" for g in good) + laps(4, 200)
    cases.append(("fields-out-of-range", mixed))
    # A million lines, every 1000th foreign.
    block = laps(999) + b"foreign line\r\n"
    cases.append(("million-lines", block * 1000))

    ends = [("ends-with-eof-mark", laps(4) + b"\x1a"),
            ("ends-without-line-end", laps(4) + b" 0:00:0"),
            ("ends-with-cr-only", laps(4) + laps(2, 9, eol=b"\r"))]
    unknown = [w for w in WANTED if w not in GROUPS]
    if unknown:
        fail("no such group: %s (groups: %s)" % (" ".join(unknown), " ".join(GROUPS)))
        sys.exit(2)

    def wanted(name, part):
        return any(GROUPS[g][0](name) and part in GROUPS[g][1] for g in WANTED)

    for name, data in cases:
        if wanted(name, "restore"):
            check(name, data, baseline)
        if wanted(name, "export"):
            check_export(name, data, baseline)
    for name, data in cases + ends:
        # Behind a 0x1A inside the file nothing is ever read again, new laps included.
        if b"\x1a" not in data.rstrip(b"\x1a") and wanted(name, "append"):
            check_append(name, data)
    sys.exit(1 if FAILS else 0)


main()
