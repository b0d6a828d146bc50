#!/usr/bin/env bash
# --send to a Tikko in a window under a virtual X server: the keys wake the window's wait,
# are timed when the Tikko takes them, go in order with the keys typed in the window and
# are recorded with them; --send exit ends it and takes the socket away.
# Usage: window_send_test.sh path/to/tikko SOURCE_DIR
set -u
TIKKO=$(realpath "$1")
SRC=$2
. "$SRC/tests/xvfb_lib.sh"

need_window python3 Xvfb xdotool

sockets_here

xvfb_start
run=$WORK/sent
tikko_start "$run" --record "$run/rec.txt"
window_find
await "the socket" has_socket
sock=$(compgen -G "$XDG_RUNTIME_DIR/tikko/*.sock")

# send KEY: tikko --send KEY from the Tikko's directory; BEFORE and AFTER in ns.
send() {
    send_key "$run" "$1"
    BEFORE=$SENT_BEFORE
    AFTER=$SENT_AFTER
}

send start
start=($BEFORE $((AFTER + TAKE)))
sleep 1.2        # the lap being timed
send split
split=($BEFORE $((AFTER + TAKE)))
await "the first lap" line_count_is "$run/TIKKO.DAT" 1
lap_within "$run/TIKKO.DAT" 1 "${start[@]}" "${split[@]}"

# A key typed in the window, then one sent: in that order, each timed when it came.
typed=$(date +%s%N)
keys space
await "the typed split" line_count_is "$run/TIKKO.DAT" 2
typed=($typed $(date +%s%N))
send split
await "the sent split" line_count_is "$run/TIKKO.DAT" 3
lap_within "$run/TIKKO.DAT" 3 "${typed[@]}" "$BEFORE" $((AFTER + TAKE))

send exit
await "the program to end after --send exit" not_running
tikko_wait
[ "$TIKKO_RC" -eq 0 ] || { cat "$run/err"; fail "exit code $TIKKO_RC after --send exit"; }
line_count_is "$run/TIKKO.DAT" 4 || fail "--send exit while running gave no last lap"
[ -e "$sock" ] && fail "the socket is still there after the end"
got=$(grep '^key ' "$run/rec.txt" | tr '\n' ' ')
[ "$got" = "key F3 key F4 key Space key F4 key F10 " ] || fail "the record's keys: $got"
(cd "$run" && "$TIKKO" --send split) 2>/dev/null
[ $? -eq 6 ] || fail "--send after the end did not give status 6"
echo "ok: keys sent to the window were timed, kept in order and recorded; exit took the socket"
echo PASS
