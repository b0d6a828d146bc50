#!/usr/bin/env bash
# Starts the real program under a script, snaps the main screen as a PBM and holds it against
# the layout: top line, frame, bands, key bar and the stopwatch picture from its source.
# usage: mainscreen_script_test.sh path/to/tikko SOURCE_DIR
set -u

TIKKO=$(realpath "$1")
SRC=$(realpath "$2")
if ! command -v python3 >/dev/null 2>&1; then
    echo "SKIP: python3 is not installed"
    exit 77
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1

cat > main.script <<'EOF'
clock 2024-03-05 09:05:07.00
snap main.pbm
EOF

# No setup file on drive C and a fixed zone: the default formats at 9:05.
mkdir drive-c
TIKKO_DRIVE_C="$WORK/drive-c" HOME="$WORK" TZ=UTC0 timeout 20 "$TIKKO" --script main.script
rc=$?
if [ $rc -ne 0 ]; then
    echo "FAIL: tikko exited with $rc"
    exit 1
fi
if [ ! -s main.pbm ]; then
    echo "FAIL: no snap written"
    exit 1
fi

python3 - main.pbm "$SRC/timer/uhr.cpp" <<'EOF'
import re, sys

data = open(sys.argv[1], 'rb').read()
m = re.match(rb'P4\s+(\d+)\s+(\d+)\s', data)
assert m, 'not a P4 PBM'
w, h = int(m.group(1)), int(m.group(2))
assert (w, h) == (640, 200), (w, h)
bits = data[m.end():]
stride = (w + 7) // 8

def ink(x, y):
    return bool(bits[y * stride + x // 8] & (0x80 >> (x % 8)))

fails = []
def need(what, ok):
    if not ok:
        fails.append(what)

def all_ink(x1, y1, x2, y2):
    return all(ink(x, y) for y in range(y1, y2 + 1) for x in range(x1, x2 + 1))

def all_blank(x1, y1, x2, y2):
    return not any(ink(x, y) for y in range(y1, y2 + 1) for x in range(x1, x2 + 1))

def any_blank(x1, y1, x2, y2):
    return any(not ink(x, y) for y in range(y1, y2 + 1) for x in range(x1, x2 + 1))

# Top line: dark across, light letters in the title and in the date from x 502 on.
need('top line rows 0 and 9 dark', all_ink(0, 0, 639, 0) and all_ink(0, 9, 639, 9))
need('top line columns 638-639 dark', all_ink(638, 0, 639, 9))
need('title letters', any_blank(8, 1, 79, 8))
need('bar dark between title and date', all_ink(80, 0, 501, 9))
need('date letters from x 502', any_blank(502, 1, 509, 8))

# Frame: four double columns from y 16 to 94, the double bottom line, the open corner.
for x in (20, 220, 420, 620):
    need(f'frame column {x}', all_ink(x, 16, x + 1, 94))
need('nothing outside the frame', all_blank(19, 16, 19, 95) and all_blank(622, 16, 622, 95))
need('frame bottom line', all_ink(20, 94, 620, 95))
need('pixel (621, 95) blank', not ink(621, 95))

# Bands: solid where no label stands, light letters where one does.
for y1, y2, label_x in ((16, 28, 100), (55, 67, 40), (100, 112, 330)):
    x1 = 315 if y1 == 100 else 20
    need(f'band {y1} solid edges', all_ink(x1, y1, 620, y1) and all_ink(x1, y2, 620, y2))
    need(f'band {y1} solid before its first label', all_ink(x1, y1, label_x - 1, y2))
    need(f'band {y1} labels', any_blank(label_x, y1 + 1, 620, y2 - 1))
need('list band starts at x 315', all_blank(300, 100, 314, 112))

# Boxes no value is drawn into before the first split.
for x1, y1, x2, y2 in ((222, 29, 419, 54), (222, 68, 419, 93), (422, 68, 619, 93)):
    need(f'empty box at ({x1}, {y1})', all_blank(x1, y1, x2, y2))

# Key bar: ten dark boxes in groups of four, four and two, labels light on F1-F7 and F10.
lefts = [31, 91, 151, 211, 275, 335, 395, 455, 519, 579]
labelled = {0, 2, 3, 4, 5, 6, 9}
prev = 0
for k, x in enumerate(lefts):
    need(f'F{k + 1} box edges', all_ink(x, 190, x + 57, 190) and all_ink(x, 199, x + 57, 199)
         and all_ink(x, 190, x, 199) and all_ink(x + 57, 190, x + 57, 199))
    if k in labelled:
        need(f'F{k + 1} label', any_blank(x + 1, 191, x + 56, 198))
    else:
        need(f'F{k + 1} empty', all_ink(x, 190, x + 57, 199))
    need(f'gap before F{k + 1}', all_blank(prev, 190, x - 1, 199))
    prev = x + 58
need('columns 637-639 of the key bar', all_blank(637, 190, 639, 199))

# The stopwatch picture, pixel for pixel as its source draws it.
art = re.findall(r'^\s*"([#.]{74})",\s*$', open(sys.argv[2]).read(), re.M)
need('picture source has 70 rows', len(art) == 70)
bad = [(x, y) for y, row in enumerate(art) for x, c in enumerate(row)
       if ink(40 + x, 102 + y) != (c == '#')]
need(f'picture at (40, 102): {len(bad)} pixels differ, first {bad[:3]}', not bad)

for f in fails:
    print('FAIL:', f)
sys.exit(1 if fails else 0)
EOF
rc=$?
[ $rc -eq 0 ] && echo "PASS: main screen snap matches the layout"
exit $rc
