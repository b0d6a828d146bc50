#!/usr/bin/env bash
# --window on a display that does not answer (none listens on its number, or its server
# went away) ends as a machine without graphics does, at once; it never runs on unseen in
# SDL's offscreen fallback, where no key could reach it.
# usage: window_dead_display_test.sh path/to/tikko SOURCE_DIR
set -u
TIKKO=$(realpath "$1")
SRC=$2
. "$SRC/tests/xvfb_lib.sh"

need_tools timeout
if ! has_window_support; then
    echo "SKIP: this build has no window support"
    exit 77
fi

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

if command -v Xvfb >/dev/null 2>&1; then
    xvfb_start
    gone=$DISPLAY
    kill "$XVFB_PID"
    wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=
    expect_palmtop_exit "the server went away" "$gone"
else
    echo "SKIP part: Xvfb is not installed"
fi
echo "window dead display test passed"
