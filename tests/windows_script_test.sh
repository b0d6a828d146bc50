#!/usr/bin/env bash
# The history and About windows through the real program under a script: F7 paging, the
# keys that must do nothing there, F1 and the key that closes it, and the screen each one
# gives back.
# usage: windows_script_test.sh path/to/tikko SOURCE_DIR
set -u

TIKKO=$(realpath "$1")
if ! command -v python3 >/dev/null 2>&1; then
    echo "SKIP: python3 is not installed"
    exit 77
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1
mkdir drive-c

# 25 laps, lap k lasting k seconds.
python3 - <<'PY'
def text(h):
    return "%2d:%02d:%02d.%02d" % (h // 360000, h // 6000 % 60, h // 100 % 60, h % 100)
total = 0
with open("laps.dat", "wb") as f:
    for k in range(1, 26):
        total += 100 * k
        f.write((text(100 * k) + " " + text(total) + "\r\n").encode())
PY
cp laps.dat laps.orig

cat > windows.script <<'EOF'
clock 2026-12-23 10:00:00.00
snap main.pbm
key F7
snap open.pbm
key Down
snap down.pbm
key Up
snap up.pbm
key F9
snap f9.pbm
key F9
snap f9f9.pbm
key Left
snap left.pbm
key Right
snap right.pbm
key F10
snap f10.pbm
key Minus
snap minus.pbm
key Plus
snap plus.pbm
key Space
key Enter
key F3
key F4
key F6
key S
snap idle.pbm
key F7
snap closed.pbm
key F1
snap about.pbm
key F10
snap aboutf10.pbm
key F1
key Enter
wait 2.00
snap aboutenter.pbm
key F1
key F1
snap aboutf1.pbm
key Esc
wait 1.00
snap end.pbm
EOF

TIKKO_DRIVE_C="$WORK/drive-c" HOME="$WORK" TZ=UTC0 timeout 30 \
    "$TIKKO" --script windows.script laps.dat >run.out 2>run.err
rc=$?
fails=0
if [ $rc -ne 0 ]; then
    echo "FAIL: tikko exited with $rc: $(cat run.err)"
    fails=1
fi
if [ -s run.out ]; then
    echo "FAIL: output on stdout (a tone or a split?): $(head -3 run.out)"
    fails=1
fi
if ! cmp -s laps.dat laps.orig; then
    echo "FAIL: the lap file changed: a key reached the main screen"
    fails=1
fi

python3 - <<'PY' || fails=1
import os, re, sys

def load(name):
    if not os.path.exists(name):
        return None
    data = open(name, "rb").read()
    m = re.match(rb"P4\s+(\d+)\s+(\d+)\s", data)
    assert m and (int(m.group(1)), int(m.group(2))) == (640, 200), name
    return data[m.end():]

names = ["main", "open", "down", "up", "f9", "f9f9", "left", "right", "f10", "minus", "plus",
         "idle", "closed", "about", "aboutf10", "aboutenter", "aboutf1", "end"]
snap = {n: load(n + ".pbm") for n in names}
missing = [n + ".pbm" for n in names if snap[n] is None]
if missing:
    print("FAIL: not written (the program ended early?): " + " ".join(missing))
    sys.exit(1)
fails = []

def ink(s, x, y):
    return bool(s[y * 80 + x // 8] & (0x80 >> (x % 8)))

def rows(s, y1, y2, x1, x2):
    return [[ink(s, x, y) for x in range(x1, x2 + 1)] for y in range(y1, y2 + 1)]

# Compared below the top line, which shows the time of day.
def same(a, b, y1=10, y2=199, x1=0, x2=639):
    return rows(snap[a], y1, y2, x1, x2) == rows(snap[b], y1, y2, x1, x2)

def need(what, ok):
    if not ok:
        fails.append(what)

page = (24, 182, 12, 628)   # the history window's client area
need("the history window opened", not same("main", "open"))
need("caption bar dark at its left end",
     all(ink(snap["open"], x, y) for y in range(12, 24) for x in range(10, 74)))
need("rows on the opening page", not same("open", "right", *page))
need("Down moved the page", not same("open", "down", *page))
need("Up came back to the newest page", same("open", "up"))
need("F9 paged older", not same("open", "f9", *page))
need("F9 twice reached the oldest page", not same("f9", "f9f9", *page))
need("Left reached the newest page", same("open", "left"))
need("Right reached the oldest page", same("f9f9", "right"))
need("F10 paged newer (19 to 10), and did not end the program",
     not same("right", "f10", *page) and not same("open", "f10", *page))
need("Minus reached the newest page from 19", same("open", "minus"))
need("Plus paged older like F9", same("f9", "plus"))
need("Space, Enter, F3, F4, F6 and S did nothing", same("plus", "idle"))

# The key bar while open: F1 to F6 and F8 empty, labels on F7, F9 and F10.
def box_has_label(s, x1):
    return any(not ink(s, x, y) for y in range(191, 199) for x in range(x1, x1 + 58))
for x1, label in ((31, False), (91, False), (151, False), (211, False), (275, False),
                  (335, False), (395, True), (455, False), (519, True), (579, True)):
    need("history key bar box at x %d" % x1, box_has_label(snap["open"], x1) == label)

need("closing the history window gave the main screen back", same("main", "closed"))

need("the About window opened", not same("main", "about", 100, 188, 50, 596))
need("the About window covers only its area",
     same("main", "about", 10, 99) and same("main", "about", 189, 199))
need("F10 closed the About window and the program ran on", same("main", "aboutf10"))
need("Enter closed the About window and did not start the watch",
     same("main", "aboutenter"))
need("F1 closed the About window and did not open it again", same("main", "aboutf1"))
need("the watch is still stopped at the end", same("main", "end"))

if fails:
    print("FAIL: " + "; ".join(fails))
    sys.exit(1)
PY

[ $fails -eq 0 ] && echo "PASS"
exit $fails
