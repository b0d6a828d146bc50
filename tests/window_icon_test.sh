#!/usr/bin/env bash
# The window gives the desktop its icon: the window's _NET_WM_ICON holds the 64 x 64
# stopwatch of packaging/icons, pixel for pixel.
# Usage: window_icon_test.sh path/to/tikko SOURCE_DIR
set -u
TIKKO=$(realpath "$1")
SRC=$2
. "$SRC/tests/xvfb_lib.sh"

need_window python3 Xvfb xdotool xprop

# The property as xprop prints it: width, height, then a word a pixel (ARGB).
icon_set() {
    xprop -id "$WID" -notype -f _NET_WM_ICON 32c ' = $0+' _NET_WM_ICON >"$WORK/icon.txt" 2>/dev/null &&
        grep -q '^_NET_WM_ICON = ' "$WORK/icon.txt"
}

xvfb_start
tikko_start "$WORK/run"
window_find
await "the window's icon" icon_set
keys F10
tikko_wait
[ "$TIKKO_RC" -eq 0 ] || fail "exit code $TIKKO_RC: $(cat "$WORK/run/err")"

python3 - "$WORK/icon.txt" "$SRC/packaging/icons/hicolor/64x64/apps/tikko.png" <<'EOF' ||
import struct, sys, zlib
words = [int(v) for v in open(sys.argv[1]).read().split("=", 1)[1].replace(",", " ").split()]
# The PNG as tools/mkicons.py writes it: 8-bit RGBA rows, each without a filter.
data = open(sys.argv[2], "rb").read()
w, h = struct.unpack(">II", data[16:24])
idat, at = b"", 8
while at < len(data):
    n, kind = struct.unpack(">I4s", data[at:at + 8])
    if kind == b"IDAT":
        idat += data[at + 8:at + 8 + n]
    at += 12 + n
raw = zlib.decompress(idat)
want = []
for y in range(h):
    row = raw[y * (4 * w + 1):(y + 1) * (4 * w + 1)]
    assert row[0] == 0, "row %d has a filter" % y
    for x in range(w):
        r, g, b, a = row[1 + 4 * x:5 + 4 * x]
        want.append(a << 24 | r << 16 | g << 8 | b)
assert words[:2] == [w, h], "the icon is %r, the PNG %dx%d" % (words[:2], w, h)
pixels = words[2:2 + w * h]
wrong = sum(1 for p, q in zip(pixels, want) if p != q) + abs(len(pixels) - len(want))
assert wrong == 0, "%d of the icon's %d pixels differ from the PNG's" % (wrong, w * h)
print("ok: _NET_WM_ICON is the %dx%d icon of packaging/icons, every pixel" % (w, h))
EOF
    fail "the window's icon is not the 64x64 PNG: $(head -c 200 "$WORK/icon.txt")"
echo PASS
