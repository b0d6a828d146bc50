#!/usr/bin/env bash
# The window on X11 sleeps in one poll of its own, on one thread: under a virtual X server
# it runs with no thread but the main one, and still takes a key typed in the window, a
# key from --send and SIGTERM, after a drag from a source that is gone; it wakes once a
# frame while the watch runs, and not at the frame rate while it stands still. Another
# driver (offscreen) takes --send and SIGTERM through SDL's wait as before.
# Usage: window_xwait_test.sh path/to/tikko SOURCE_DIR
set -u
TIKKO=$(realpath "$1")
SRC=$2
. "$SRC/tests/xvfb_lib.sh"

need_window python3 Xvfb xdotool pgrep

sockets_here
# Other drivers keep SDL's wait and its threads: the one looked at here is X11's.
unset SDL_VIDEODRIVER WAYLAND_DISPLAY

xvfb_start
run=$WORK/x11
tikko_start "$run" --record "$run/rec.txt"
window_find
# The program itself, under the timeout that tikko_start puts around it.
PID=$(pgrep -P "$TIKKO_PID")
[ -n "$PID" ] || fail "no program under its timeout"

# one_thread WHEN: the program has its main thread and no other.
one_thread() {
    local n
    n=$(ls "/proc/$PID/task" | wc -l)
    [ "$n" -eq 1 ] || fail "$WHEN: $n threads, not 1: $(ls "/proc/$PID/task" | tr '\n' ' ')"
}

# switches: the voluntary context switches of all the program's threads: its wake-ups.
switches() {
    cat /proc/"$PID"/task/*/status | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n }'
}

# wake_rate: wake-ups a second over at least two seconds. A rate needs a span of time;
# the bounds it is held to are wide, for a busy machine.
wake_rate() {
    local c0 c1 t0 t1
    c0=$(switches)
    t0=$(date +%s%N)
    while t1=$(date +%s%N); [ $((t1 - t0)) -lt 2000000000 ]; do sleep 0.1; done
    c1=$(switches)
    t1=$(date +%s%N)
    echo $(((c1 - c0) * 1000000000 / (t1 - t0)))
}

await "the key socket" has_socket
WHEN="before any key" one_thread

# SDL answers a drag over the window by sending an event to the drag's source; one that is
# gone makes that an X error, which must not end the program.
python3 "$SRC/tests/x11_drag_gone.py" "$WID" || fail "could not drag over the window"

# A key typed in the window starts the watch: it runs at 50 frames a second, one wake-up a
# frame, with no thread woken beside the main one.
keys F3
await "F3 to be read" has_line "$run/rec.txt" "key F3"
WHEN="running" one_thread
rate=$(wake_rate)
[ "$rate" -ge 15 ] && [ "$rate" -le 150 ] ||
    fail "running: $rate wake-ups a second, not about 50"
echo "ok: running on one thread, $rate wake-ups a second"

# A key from --send reaches the same wait.
(cd "$run" && timeout 20 "$TIKKO" --send split) || fail "--send split ended with $?"
await "the split from --send" line_count_is "$run/TIKKO.DAT" 1
WHEN="after --send" one_thread

# Stopped, the screen stands still until the clock's next minute: no frame, and no wake-up
# but that minute's (and the last key's).
keys F5
await "F5 to be read" has_line "$run/rec.txt" "key F5"
await "the lap of the stop" line_count_is "$run/TIKKO.DAT" 2
rate=$(wake_rate)
[ "$rate" -le 5 ] || fail "stopped: $rate wake-ups a second"
WHEN="stopped" one_thread
echo "ok: stopped, $rate wake-ups a second"

# end_by_sigterm RUN KEYS: SIGTERM, while the window sleeps for as long as it can (an
# unwoken sleep would last to the clock's minute), ends it at once with exit 0, the laps
# in the lap file as they were and the socket gone; the record holds KEYS.
end_by_sigterm() {
    local run=$1 laps t0 took got
    laps=$(cat "$run/TIKKO.DAT")
    t0=$(date +%s%N)
    kill -TERM "$PID"
    await "the program to end after SIGTERM" not_running
    took=$((($(date +%s%N) - t0) / 1000000))
    tikko_wait
    [ "$TIKKO_RC" -eq 0 ] || { cat "$run/err"; fail "SIGTERM: exit code $TIKKO_RC, not 0"; }
    [ "$took" -lt 20000 ] || fail "SIGTERM took $took ms to end the program"
    [ "$(cat "$run/TIKKO.DAT")" = "$laps" ] || fail "the lap file changed after SIGTERM"
    [ "$(tail -c 2 "$run/TIKKO.DAT" | od -An -c | tr -d ' ')" = '\r\n' ] ||
        fail "the lap file does not end with a whole line"
    has_socket && fail "the socket is still there after SIGTERM"
    got=$(grep '^key ' "$run/rec.txt" | tr '\n' ' ')
    [ "$got" = "$2" ] || fail "the record's keys: $got"
    echo "ok: $(basename "$run"): SIGTERM ended the stopped window in $took ms, laps complete"
}
end_by_sigterm "$run" "key F3 key F4 key F5 "

# Other drivers keep SDL's wait, which a thread wakes for the key socket and another for a
# signal: a key sent and SIGTERM reach a window that stands still there as well.
run=$WORK/offscreen
SDL_VIDEODRIVER=offscreen tikko_start "$run" --record "$run/rec.txt"
await "the program under its timeout" pgrep -P "$TIKKO_PID" >/dev/null
PID=$(pgrep -P "$TIKKO_PID")
await "the key socket of the offscreen window" has_socket
for key in start stop; do
    (cd "$run" && timeout 20 "$TIKKO" --send $key) || fail "offscreen: --send $key ended with $?"
done
await "the lap of the stop sent" line_count_is "$run/TIKKO.DAT" 1
end_by_sigterm "$run" "key F3 key F5 "
echo PASS
