#!/usr/bin/env bash
# An X server that reads nothing (stopped here; hung or far away in life) holds up nothing
# but the picture: keys from --send are taken and timed when they come, SIGTERM and F10
# end the program at once with the lap file whole, and when the server reads again the
# window shows what the screen shows by then.
# Usage: window_stall_test.sh path/to/tikko SOURCE_DIR
set -u
TIKKO=$(realpath "$1")
SRC=$2
. "$SRC/tests/xvfb_lib.sh"

need_window python3 Xvfb xdotool pgrep ss

sockets_here
unset SDL_VIDEODRIVER WAYLAND_DISPLAY
# How long an end may take that waits for nothing (ms): it waited for ever before.
END_MS=5000

# start_run DIR: the window in DIR with its record, found, its socket there; PID is the
# program itself, under the timeout that tikko_start puts around it.
start_run() {
    run=$1
    tikko_start "$run" --record "$run/rec.txt"
    window_find
    PID=$(pgrep -P "$TIKKO_PID")
    [ -n "$PID" ] || fail "no program under its timeout"
    await "the key socket" has_socket
}

# x_queued: what the program sent on its connections that no one has read (bytes).
x_queued() {
    ss -xpH state established |
        awk -v p="pid=$PID," 'index($0, p) { n += $3 } END { print n + 0 }'
}

# x_full: the running watch's frames (50 a second) add nothing to what waits in the
# stopped server's connection for a second: it has no room, or the program waits in it.
x_full() {
    local q0 i
    q0=$(x_queued)
    [ "$q0" -gt 0 ] || return 1
    for i in $(seq 10); do
        sleep 0.1
        [ "$(x_queued)" -eq "$q0" ] || return 1
    done
}

# stall: the server stops reading, and the window has filled its connection.
stall() {
    kill -STOP "$XVFB_PID"
    await "the X connection to fill" x_full
}

# ends_within WHAT: the program ends within END_MS of now, with status 0.
ends_within() {
    local t0 i took
    t0=$(date +%s%N)
    for i in $(seq $((END_MS / 50))); do
        not_running && break
        sleep 0.05
    done
    took=$((($(date +%s%N) - t0) / 1000000))
    not_running || fail "$1: the program still runs after $took ms"
    tikko_wait
    [ "$TIKKO_RC" -eq 0 ] || { cat "$run/err"; fail "$1: exit code $TIKKO_RC, not 0"; }
    echo "ok: $1 ended the program in $took ms"
}

# lap_file_whole N: the lap file has N lines, the last one whole.
lap_file_whole() {
    line_count_is "$run/TIKKO.DAT" "$1" ||
        fail "the lap file has not $1 lines: $(cat -A "$run/TIKKO.DAT")"
    [ "$(tail -c 2 "$run/TIKKO.DAT" | od -An -c | tr -d ' ')" = '\r\n' ] ||
        fail "the lap file does not end with a whole line"
}

keys_recorded() {
    local got
    got=$(grep '^key ' "$run/rec.txt" | tr '\n' ' ')
    [ "$got" = "$1" ] || fail "the record's keys: $got"
}

# stalled_splits NAME: splits sent while the server stands still are taken and timed when
# they are sent, and SIGTERM ends the program at once with the lap file whole.
stalled_splits() {
    local n from start
    start_run "$WORK/$1"
    send_key "$run" start
    start=($SENT_BEFORE $((SENT_AFTER + TAKE)))
    stall
    from=("${start[@]}")
    for n in 1 2 3; do
        sleep 0.5        # the lap being timed
        send_key "$run" split
        await "split $n during the stall" line_count_is "$run/TIKKO.DAT" "$n"
        lap_within "$run/TIKKO.DAT" "$n" "${from[@]}" "$SENT_BEFORE" $((SENT_AFTER + TAKE))
        from=($SENT_BEFORE $((SENT_AFTER + TAKE)))
    done
    echo "ok: $1: three splits sent during the stall were timed when they were sent"
    kill -TERM "$PID"
    ends_within "$1: SIGTERM during the stall"
    lap_file_whole 4
    keys_recorded "key F3 key F4 key F4 key F4 "
    kill -CONT "$XVFB_PID"
}

# 1. On a local server the window's pixels are in memory shared with it; on one that
# has no shared memory (as one far away) they go in the requests.
xvfb_start
stalled_splits shared
kill "$XVFB_PID"
wait "$XVFB_PID" 2>/dev/null
xvfb_start -extension MIT-SHM
stalled_splits unshared

# 2. The About window opened during a stall is shown when the server reads again; F10
# sent during a stall ends the program at once, its lap split.
(mkdir -p "$WORK/about" && cd "$WORK/about" && printf 'key F1\nsnap about.pbm\n' >script &&
    timeout 20 "$TIKKO" --script script) || fail "the script runner failed"
start_run "$WORK/caught"
send_key "$run" start
stall
send_key "$run" info
await "F1 to be read during the stall" has_line "$run/rec.txt" "key F1"
kill -CONT "$XVFB_PID"
await "the window to show the About window after the stall" \
    shows_lcd "$WORK/about/about.pbm" fixed "scale 2, LCD at 0,0 in 1280 x 400"
echo "ok: the window caught up when the server read again"
send_key "$run" Esc
await "Esc to be read" has_line "$run/rec.txt" "key Esc"
stall
send_key "$run" exit
ends_within "F10 sent during the stall"
lap_file_whole 1
keys_recorded "key F3 key F1 key Esc key F10 "
kill -CONT "$XVFB_PID"
echo PASS
