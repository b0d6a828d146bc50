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

# expect_palmtop_exit WHAT WHY VAR=VALUE...: tikko --window, with the display's variables
# only as given, ends with status 1, says why in a line that matches the pattern WHY and
# then the palmtop's message, and leaves no lap file.
expect_palmtop_exit() {
    local what=$1 why=$2 dir=$WORK/${1// /_} rc
    shift 2
    mkdir -p "$dir"
    (cd "$dir" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$@" \
        timeout -k 2 60 "$TIKKO" --window L.DAT >"$dir/out" 2>"$dir/err")
    rc=$?
    [ "$rc" -eq 1 ] || fail "$what: exit $rc, not 1; said: $(cat "$dir/err")"
    # shellcheck disable=SC2053
    [[ "$(sed -n 1p "$dir/err")" == $why ]] && [ "$(wc -l <"$dir/err")" -eq 2 ] &&
        [ "$(sed -n 2p "$dir/err")" = "Fatal error: Program is for palmtop only." ] ||
        fail "$what: said: $(cat "$dir/err")"
    [ ! -e "$dir/L.DAT" ] || fail "$what: a lap file was left behind"
    echo "ok: $what: $(head -n 1 "$dir/err")"
}

# A library of SDL's name that is no library.
mkdir "$WORK/broken"
echo "not a library" >"$WORK/broken/libSDL2-2.0.so.0"
none=$(free_display)
# A display over TCP where nothing listens (the test's servers listen on no port): the
# connection is refused, as from a server that went away. A display number freed by a
# server of our own could be taken by another test's server at once.
refuses=127.0.0.1:${none#:}
while IFS='|' read -r what why vars; do
    # shellcheck disable=SC2086
    expect_palmtop_exit "$what" "$why" $vars
done <<CASES
no display|$NO_DISPLAY_SAYS_WHY|
no server on the display|tikko: the display does not answer (DISPLAY=$none): *|DISPLAY=$none
a display that refuses|tikko: the display does not answer (DISPLAY=$refuses): *|DISPLAY=$refuses
SDL2 that cannot be loaded|tikko: the window needs SDL2 (libSDL2-2.0.so.0), which cannot be loaded: $WORK/broken/libSDL2-2.0.so.0: *|DISPLAY=$none LD_LIBRARY_PATH=$WORK/broken
CASES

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
