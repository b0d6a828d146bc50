#!/usr/bin/env bash
# Makes the README's picture of the window: a few laps under a virtual X server.
# Usage: tools/window_screenshot.sh [path/to/tikko [OUTPUT.png]]
# Needs Xvfb, xdotool, xwd (x11-apps) and ImageMagick.
set -u
SRC=$(cd "$(dirname "$0")/.." && pwd)
TIKKO=$(realpath "${1:-$SRC/build/tikko}")
OUT=$(realpath -m "${2:-$SRC/docs/window.png}")
. "$SRC/tests/xvfb_lib.sh"

need_tools Xvfb xdotool xwd convert
xvfb_start
tikko_start "$WORK/run"
window_find
keys F3
for pause in 4.2 3.9 4.4 3.6; do
    sleep "$pause"
    keys space
done
sleep 2.5
window_shot "$WORK/window.ppm"
keys F10
tikko_wait
convert "ppm:$WORK/window.ppm" -strip "png:$OUT" || fail "could not write $OUT"
echo "wrote $OUT"
