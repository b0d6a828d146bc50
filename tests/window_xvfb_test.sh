#!/usr/bin/env bash
# tikko --window under a virtual X server: the picture against the headless snapshot, the
# keys through xdotool, the lap file, and the ways to end the program.
# Usage: window_xvfb_test.sh path/to/tikko SOURCE_DIR
set -u
TIKKO=$(realpath "$1")
SRC=$2
. "$SRC/tests/xvfb_lib.sh"

need_window python3 Xvfb xdotool xwd convert

# Lap file lines: two time texts and CR LF, 25 bytes; prints each line's two times in
# hundredths, one line per lap. Fails unless the file holds exactly N such lines.
lap_lines() {
    python3 - "$1" "$2" <<'EOF' || fail "lap file $1"
import re, sys
path, n = sys.argv[1], int(sys.argv[2])
data = open(path, "rb").read()
lines = data.split(b"\r\n")
if lines[-1] != b"" or len(lines) - 1 != n:
    sys.exit("%r: want %d lines ending CR LF" % (data, n))
time = rb"([ 1-9]\d):([0-5]\d):([0-5]\d)\.(\d\d)"
for line in lines[:-1]:
    m = re.fullmatch(time + b" " + time, line)
    if len(line) + 2 != 25 or not m:
        sys.exit("not a lap line: %r" % line)
    g = [int(v) for v in m.groups()]
    hund = lambda h, mi, s, c: ((h * 60 + mi) * 60 + s) * 100 + c
    print(hund(*g[:4]), hund(*g[4:]))
EOF
}

recorded_keys() {
    grep '^key ' "$1" | cut -d' ' -f2 | tr '\n' ' '
}

expect_clean_exit() {
    tikko_wait
    [ "$TIKKO_RC" -eq 0 ] || { cat "$1/err"; fail "$2: exit code $TIKKO_RC, not 0"; }
    [ ! -s "$1/err" ] || { cat "$1/err"; fail "$2: the program wrote on standard error"; }
}

xvfb_start
headless_snap "$WORK/screen.pbm"

# 1. F3, Space, F5, F10: two laps, and the picture before and after.
run=$WORK/laps
tikko_start "$run" --record "$run/keys.txt"
window_find
# The first picture may take a moment; until it matches, it is not there yet.
await "the window's first picture at scale 2" \
    shows_lcd "$WORK/screen.pbm" still "scale 2, LCD at 0,0 in 1280 x 400"
# Each pause starts once the program has read the key before it, so that the laps are at
# least as long as the pauses however busy the machine is.
keys F3
await "F3 to be read" has_line "$run/keys.txt" "key F3"
sleep 0.3
keys space
await "Space to be read" has_line "$run/keys.txt" "key Space"
sleep 0.3
keys F5
await "F5 to be read" has_line "$run/keys.txt" "key F5"
window_shot "$WORK/after.ppm"
python3 "$SRC/tests/lcd_compare.py" "$WORK/after.ppm" "$WORK/screen.pbm" fixed ||
    fail "the fixed parts changed after the laps"
# A larger window: the LCD at the largest whole scale that fits, in the middle. (A picture
# of a window shows only what lies on the screen, so the window goes to the corner first.)
timeout 10 xdotool windowmove --sync "$WID" 0 0 || fail "could not move the window"
timeout 10 xdotool windowsize --sync "$WID" 1500 700 || fail "could not resize the window"
await "the resized window to show the LCD at scale 2 in its middle" \
    shows_lcd "$WORK/screen.pbm" fixed "scale 2, LCD at 110,150 in 1500 x 700"
keys F10
expect_clean_exit "$run" "F3 Space F5 F10"
laps=$(lap_lines "$run/TIKKO.DAT" 2) || exit 1
read -r lap1 total1 lap2 total2 <<<"$(echo $laps)"
[ "$lap1" -eq "$total1" ] || fail "first lap $lap1 is not its total $total1"
[ "$lap1" -ge 20 ] || fail "first lap of $lap1 hundredths is shorter than the pause between the keys"
[ $((total1 + lap2)) -eq "$total2" ] || fail "totals $total1 + $lap2 != $total2"
[ "$(recorded_keys "$run/keys.txt")" = "F3 Space F5 F10 " ] ||
    fail "keys read: $(recorded_keys "$run/keys.txt")"
echo "ok: F3 Space F5 F10 gave two laps and exit 0"

# 2. Every kind of key, each read once as its own word. The history window (F7) and the
# About window (F1) take some of them; Enter and keypad Enter start and stop the watch.
run=$WORK/allkeys
tikko_start "$run" --record "$run/keys.txt"
window_find
keys F2 F8 F9 a A 7 s S plus minus KP_Add KP_Subtract Escape Up Down Left Right \
    F1 x F7 Up Down KP_Add minus F9 F10 Left Right Escape F6 Return
await "Enter to be read" has_line "$run/keys.txt" "key Enter"
keys KP_Enter space F4 F5 F3
await "F3 to be read" has_line "$run/keys.txt" "key F3"
keys F10
expect_clean_exit "$run" "all keys"
want="F2 F8 F9 a A 7 s S Plus Minus Plus Minus Esc Up Down Left Right F1 x F7 Up Down Plus Minus F9 F10 Left Right Esc F6 Enter Enter Space F4 F5 F3 F10 "
got=$(recorded_keys "$run/keys.txt")
[ "$got" = "$want" ] || fail "keys read: $got
              wanted: $want"
lap_lines "$run/TIKKO.DAT" 2 >/dev/null || exit 1
echo "ok: every key arrived once"

# 3. Closing the window ends the program as F10 does: the running lap is recorded.
run=$WORK/close
tikko_start "$run" --record "$run/keys.txt"
window_find
keys F3
await "F3 to be read" has_line "$run/keys.txt" "key F3"
python3 "$SRC/tests/x11_close.py" "$WID" || fail "could not ask the window to close"
await "the program to end after its window was closed" not_running
expect_clean_exit "$run" "closing the window"
lap_lines "$run/TIKKO.DAT" 1 >/dev/null || exit 1
echo "ok: closing the window recorded the last lap and ended with exit 0"

# 4. So does a SIGTERM, also while the program sleeps between keys.
run=$WORK/signal
tikko_start "$run" --record "$run/keys.txt"
window_find
keys F3
await "F3 to be read" has_line "$run/keys.txt" "key F3"
# Long enough for the screen to stand still between two hundredths: the long idle wait.
sleep 1.5
kill -TERM "$TIKKO_PID"
expect_clean_exit "$run" "SIGTERM"
lap_lines "$run/TIKKO.DAT" 1 >/dev/null || exit 1
echo "ok: SIGTERM recorded the last lap and ended with exit 0"

# 5. A renderer named outright draws the same picture through it (here Mesa's GL on the
# processor), also after a resize.
run=$WORK/renderer
SDL_RENDER_DRIVER=opengl tikko_start "$run" --record "$run/keys.txt"
window_find
await "the first picture through GL" \
    shows_lcd "$WORK/screen.pbm" still "scale 2, LCD at 0,0 in 1280 x 400"
timeout 10 xdotool windowmove --sync "$WID" 0 0 || fail "could not move the window"
timeout 10 xdotool windowsize --sync "$WID" 1940 620 || fail "could not resize the window"
await "the LCD at scale 3 through GL" \
    shows_lcd "$WORK/screen.pbm" still "scale 3, LCD at 10,10 in 1940 x 620"
keys F10
expect_clean_exit "$run" "F10 through GL"
echo "ok: SDL_RENDER_DRIVER=opengl showed the same picture"

echo PASS
