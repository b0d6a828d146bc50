#!/usr/bin/env bash
# A window resized again and again, as fast as the X server takes it, down to its least
# size and beyond the screen, still takes every key sent and times each when it comes;
# when the resizing stops it shows the LCD at the scale of its last size.
# Usage: window_resize_test.sh path/to/tikko SOURCE_DIR
set -u
TIKKO=$(realpath "$1")
SRC=$2
. "$SRC/tests/xvfb_lib.sh"

need_window python3 Xvfb xdotool xwd convert

sockets_here
unset SDL_VIDEODRIVER WAYLAND_DISPLAY

xvfb_start
headless_snap "$WORK/screen.pbm"
run=$WORK/resized
tikko_start "$run" --record "$run/rec.txt"
window_find
await "the key socket" has_socket
timeout 10 xdotool windowmove --sync "$WID" 0 0 || fail "could not move the window"

# The screen is 2048 x 1024: the last size is larger.
(
    while :; do
        xdotool windowsize "$WID" 640 200
        xdotool windowsize "$WID" 1500 700
        xdotool windowsize "$WID" 2100 1100
        echo >>"$WORK/rounds"
    done
) >/dev/null 2>&1 &
RESIZER=$!
MORE_PIDS+=("$RESIZER")

send_key "$run" start
start=($SENT_BEFORE $((SENT_AFTER + TAKE)))
for n in 1 2 3 4 5; do
    sleep 0.3        # the lap being timed
    send_key "$run" split
    await "split $n while resizing" line_count_is "$run/TIKKO.DAT" "$n"
    lap_within "$run/TIKKO.DAT" "$n" "${start[@]}" "$SENT_BEFORE" $((SENT_AFTER + TAKE)) total
done
rounds=$(wc -l <"$WORK/rounds")
[ "$rounds" -ge 3 ] || fail "the window went through $rounds rounds of sizes only"
echo "ok: five splits sent during $rounds rounds of three sizes were timed when they were sent"

kill "$RESIZER"
wait "$RESIZER" 2>/dev/null
send_key "$run" stop
timeout 10 xdotool windowsize --sync "$WID" 1500 700 || fail "could not resize the window"
await "the window to show the LCD at scale 2 in its middle" \
    shows_lcd "$WORK/screen.pbm" fixed "scale 2, LCD at 110,150 in 1500 x 700"
send_key "$run" exit
await "the program to end after --send exit" not_running
tikko_wait
[ "$TIKKO_RC" -eq 0 ] || { cat "$run/err"; fail "exit code $TIKKO_RC after --send exit"; }
line_count_is "$run/TIKKO.DAT" 6 || fail "the lap file has not 6 lines"
got=$(grep '^key ' "$run/rec.txt" | tr '\n' ' ')
[ "$got" = "key F3 key F4 key F4 key F4 key F4 key F4 key F5 key F10 " ] ||
    fail "the record's keys: $got"
echo PASS
