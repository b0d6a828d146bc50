#!/usr/bin/env bash
# Clicks in the window under a virtual X server: a left click on a box of the key bar is
# its key, at scale 2 and, after a resize, at scale 3 with the LCD away from the corner;
# clicks between boxes, on the LCD's body, on the bezel or with another button do nothing.
# Usage: window_click_test.sh path/to/tikko SOURCE_DIR
set -u
TIKKO=$(realpath "$1")
SRC=$2
. "$SRC/tests/xvfb_lib.sh"

need_window python3 Xvfb xdotool xwd convert

xvfb_start
headless_snap "$WORK/screen.pbm"

run=$WORK/clicks
tikko_start "$run" --record "$run/rec.txt"
window_find
timeout 10 xdotool windowmove --sync "$WID" 0 0 || fail "could not move the window"
# Clicks before the first picture would land on nothing the user saw.
await "the first picture at scale 2" \
    shows_lcd "$WORK/screen.pbm" still "scale 2, LCD at 0,0 in 1280 x 400"

# Scale 2, the LCD at 0,0: LCD pixel (x, y) is window pixel (2x, 2y).
click 360 390          # Start (x 151-208)
await "Start to be clicked" has_line "$run/rec.txt" "click 180 195"
sleep 0.3
click 480 390          # Split (x 211-268)
await "a lap from the click on Split" line_count_is "$run/TIKKO.DAT" 1
click 540 390          # between Split and Stop
click 640 200          # the LCD's body
click 480 390 3        # Split with the right button
click 600 390          # Stop, to know that the clicks before it were taken
await "Stop to be clicked" has_line "$run/rec.txt" "click 300 195"
line_count_is "$run/TIKKO.DAT" 2 ||
    fail "clicks off the boxes or with the right button did something: $(cat "$run/TIKKO.DAT")"

# Scale 3 in 2000 x 700, the LCD at 40,50: LCD pixel (x, y) is window (40 + 3x, 50 + 3y).
timeout 10 xdotool windowsize --sync "$WID" 2000 700 || fail "could not resize the window"
await "the LCD at scale 3" \
    shows_lcd "$WORK/screen.pbm" fixed "scale 3, LCD at 40,50 in 2000 x 700"
click 580 635          # Start (180, 195)
await "Start at scale 3" has_lines "$run/rec.txt" "click 180 195" 2
click 20 300           # the bezel: no click at all
sleep 0.3
click 760 635          # Split (240, 195)
await "a lap from Split at scale 3" line_count_is "$run/TIKKO.DAT" 3
click 1840 635         # Exit (600, 195): a last split, and the end
await "the program to end after Exit" not_running
tikko_wait
[ "$TIKKO_RC" -eq 0 ] || { cat "$run/err"; fail "exit code $TIKKO_RC after Exit"; }
line_count_is "$run/TIKKO.DAT" 4 || fail "Exit while running gave no last lap"
want="click 180 195 click 240 195 click 270 195 click 320 100 click 300 195 click 180 195 click 240 195 click 600 195 "
got=$(grep '^click ' "$run/rec.txt" | tr '\n' ' ')
[ "$got" = "$want" ] || fail "clicks read: $got
               wanted: $want"
grep -q '^key ' "$run/rec.txt" && fail "a click was read as a key as well: $(cat "$run/rec.txt")"
echo "ok: clicks at scale 2 and 3 acted as their keys, and nowhere else"
echo PASS
