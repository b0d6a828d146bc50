#!/usr/bin/env bash
# --window on a display that does not answer (none listens on its number, or it refuses)
# ends as a machine without graphics does, at once; it never runs on unseen in SDL's
# offscreen fallback, where no key could reach it. A server that goes away under an open
# window ends the program with status 1, never an abort.
# usage: window_dead_display_test.sh path/to/tikko SOURCE_DIR
set -u
TIKKO=$(realpath "$1")
SRC=$2
. "$SRC/tests/xvfb_lib.sh"

need_window

# A display number with no server, nor a socket of one.
free_display() {
    local n
    for n in $(seq 900 999); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { echo ":$n"; return; }
    done
    fail "no free display number"
}

# expect_palmtop_exit WHAT DISPLAY: tikko --window ends with status 1 and the palmtop
# message, and leaves no lap file.
expect_palmtop_exit() {
    local what=$1 dir=$WORK/$1 rc
    mkdir -p "$dir"
    (cd "$dir" && env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY="$2" \
        timeout -k 2 60 "$TIKKO" --window L.DAT >"$dir/out" 2>"$dir/err")
    rc=$?
    [ "$rc" -eq 1 ] || fail "$what: exit $rc, not 1; said: $(cat "$dir/err")"
    [ "$(head -n 1 "$dir/err")" = "Fatal error: Program is for palmtop only." ] ||
        fail "$what: said: $(cat "$dir/err")"
    [ ! -e "$dir/L.DAT" ] || fail "$what: a lap file was left behind"
    echo "ok: $what"
}

expect_palmtop_exit "no server on the display" "$(free_display)"

# A display over TCP where nothing listens (the test's servers listen on no port): the
# connection is refused, as from a server that went away. A display number freed by a
# server of our own could be taken by another test's server at once.
expect_palmtop_exit "a display that refuses" "127.0.0.1:$(free_display | tr -d :)"

# The server goes away under an open window: an end with Xlib's message and status 1, not
# an abort, and the laps split before it are in the lap file.
need_tools Xvfb xdotool
xvfb_start
run=$WORK/gone
tikko_start "$run" --record "$run/keys.txt"
window_find
keys F3
await "F3 to be read" has_line "$run/keys.txt" "key F3"
keys space
await "a lap" line_count_is "$run/TIKKO.DAT" 1
kill "$XVFB_PID"
wait "$XVFB_PID" 2>/dev/null
XVFB_PID=
await "the program to end without its server" not_running
tikko_wait
[ "$TIKKO_RC" -eq 1 ] || fail "the server gone: exit $TIKKO_RC, not 1; said: $(cat "$run/err")"
line_count_is "$run/TIKKO.DAT" 1 || fail "the server gone: the lap split before is lost"
echo "ok: the server went away under an open window"
echo "window dead display test passed"
