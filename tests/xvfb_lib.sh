# Shared by the tests that drive `tikko --window` under a virtual X server.
# Source it with TIKKO (the binary) set; it makes WORK, a temporary directory, and on exit
# ends what it started and removes WORK.

WORK=$(mktemp -d)
# In a sanitized build: SDL's D-Bus connection and the GL driver keep memory until the
# process ends, which is theirs and not the program's to free. The headless tests check the
# program's own memory; here only errors count.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
XVFB_PID=
TIKKO_PID=
# More processes to end on exit (a session bus of the test's own, say), by id.
MORE_PIDS=()

xvfb_cleanup() {
    # A server stopped by a test would hold up its clients' end, and its own.
    [ -n "$XVFB_PID" ] && kill -CONT "$XVFB_PID" 2>/dev/null
    if [ -n "$TIKKO_PID" ] && kill -0 "$TIKKO_PID" 2>/dev/null; then
        kill "$TIKKO_PID" 2>/dev/null
        wait "$TIKKO_PID" 2>/dev/null
    fi
    local p
    for p in "${MORE_PIDS[@]}"; do
        kill "$p" 2>/dev/null
    done
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2>/dev/null
        wait "$XVFB_PID" 2>/dev/null
    fi
    [ -n "${KEEP_WORK:-}" ] && echo "kept $WORK" || rm -rf "$WORK"
}
trap xvfb_cleanup EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}

# SKIP (exit 77) when a tool the test needs is missing: CI installs them all.
need_tools() {
    local t
    for t in "$@"; do
        command -v "$t" >/dev/null 2>&1 || { echo "SKIP: $t is not installed"; exit 77; }
    done
}

# What --window says without a display in a build with a window: why, then the palmtop's
# words for it.
NO_DISPLAY_SAYS_WHY="tikko: no display: DISPLAY and WAYLAND_DISPLAY are not set"
NO_DISPLAY_SAYS="$NO_DISPLAY_SAYS_WHY
Fatal error: Program is for palmtop only."

# True when this build has a window at all: without a display, a build with SDL fails as a
# palmtop program does, one without says that it has no window support.
has_window_support() {
    local out rc
    out=$(cd "$WORK" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
        timeout 10 "$TIKKO" --window 2>&1 >/dev/null)
    rc=$?
    case "$rc:$out" in
        "1:$NO_DISPLAY_SAYS") return 0 ;;
        "2:tikko: this build has no window support") return 1 ;;
        *) fail "--window without a display: exit $rc, said: $out" ;;
    esac
}

# need_window TOOL...: skips the test where this build has no window, then needs TOOLs.
need_window() {
    need_tools timeout
    has_window_support || { echo "SKIP: this build has no window support"; exit 77; }
    need_tools "$@"
}

# xvfb_start [ARG...]: starts Xvfb with ARGs on a display number it picks itself, and
# exports DISPLAY.
xvfb_start() {
    local numfile=$WORK/display.num i
    : >"$numfile"
    Xvfb -displayfd 3 -screen 0 2048x1024x24 -nolisten tcp "$@" 3>"$numfile" \
        2>"$WORK/xvfb.log" &
    XVFB_PID=$!
    for i in $(seq 600); do
        [ -s "$numfile" ] && break
        kill -0 "$XVFB_PID" 2>/dev/null || break
        sleep 0.1
    done
    [ -s "$numfile" ] || { cat "$WORK/xvfb.log"; fail "Xvfb did not start"; }
    export DISPLAY=:$(head -n 1 "$numfile")
}

# tikko_start DIR ARGS...: runs tikko --window ARGS in DIR, output in DIR/out and DIR/err.
tikko_start() {
    local dir=$1
    shift
    mkdir -p "$dir"
    (cd "$dir" && exec timeout -k 2 120 "$TIKKO" --window "$@" >"$dir/out" 2>"$dir/err") &
    TIKKO_PID=$!
}

not_running() {
    ! kill -0 "$TIKKO_PID" 2>/dev/null
}

# Waits for the program to end; its exit code goes to TIKKO_RC.
tikko_wait() {
    wait "$TIKKO_PID"
    TIKKO_RC=$?
    TIKKO_PID=
}

# Finds the program's window by its title, waits until it is shown and gives it the focus:
# keys from xdotool go to the focused window. Sets WID.
window_find() {
    local i title
    title="Tikko $("$TIKKO" --version | cut -d' ' -f2)"
    WID=
    for i in $(seq 600); do
        WID=$(xdotool search --onlyvisible --name "^${title//./\\.}\$" 2>/dev/null | head -n 1)
        [ -n "$WID" ] && break
        kill -0 "$TIKKO_PID" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$WID" ] || fail "no window titled \"$title\" appeared"
    timeout 10 xdotool windowfocus --sync "$WID" || fail "could not focus the window"
}

# keys KEY...: one xdotool key press each, in order (X keeps the order; no pause needed).
keys() {
    local k
    for k in "$@"; do
        timeout 10 xdotool key --delay 0 "$k" || fail "xdotool could not press $k"
    done
}

# click X Y [BUTTON]: a press and release at window coordinates X, Y (left by default).
click() {
    timeout 10 xdotool mousemove --window "$WID" "$1" "$2" click "${3:-1}" ||
        fail "xdotool could not click at $1,$2"
}

# await WHAT CMD...: polls CMD until it succeeds, for up to a minute (a loaded machine may
# be slow, but what is awaited comes); fails naming WHAT when it never does.
await() {
    local what=$1 i
    shift
    for i in $(seq 600); do
        "$@" && return 0
        sleep 0.1
    done
    fail "waited a minute in vain for $what"
}

# has_line FILE TEXT: FILE holds the line TEXT.
has_line() {
    grep -qxF -- "$2" "$1" 2>/dev/null
}

# has_lines FILE TEXT N: FILE holds the line TEXT N times.
has_lines() {
    [ "$(grep -cxF -- "$2" "$1" 2>/dev/null)" -eq "$3" ]
}

# line_count_is FILE N: FILE has exactly N lines (a missing file has none).
line_count_is() {
    [ "$(cat "$1" 2>/dev/null | wc -l)" -eq "$2" ]
}

# sockets_here: the key sockets in a runtime directory of the test's own. TAKE is how long
# after its "ok" a Tikko may take to read the clock for a key (ns).
sockets_here() {
    export XDG_RUNTIME_DIR=$WORK/xdg
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    TAKE=250000000
}

# has_socket: a Tikko's key socket is there.
has_socket() { compgen -G "$XDG_RUNTIME_DIR/tikko/*.sock" >/dev/null; }

# send_key DIR KEY: tikko --send KEY from DIR, where the Tikko runs; SENT_BEFORE and
# SENT_AFTER are the moments around it (ns).
send_key() {
    SENT_BEFORE=$(date +%s%N)
    (cd "$1" && timeout 20 "$TIKKO" --send "$2") || fail "--send $2 ended with $?"
    SENT_AFTER=$(date +%s%N)
}

# lap_ns FILE N [total]: lap N of the lap file FILE, or its total, in ns.
lap_ns() {
    python3 -c '
import sys
line = open(sys.argv[1], newline="").read().split("\r\n")[int(sys.argv[2]) - 1]
h, m, s = (line[12:23] if sys.argv[3] else line[0:11]).strip().split(":")
print((int(h) * 360000 + int(m) * 6000 + round(float(s) * 100)) * 10000000)' "$1" "$2" "${3:-}"
}

# lap_within FILE N FROM_EARLIEST FROM_LATEST TO_EARLIEST TO_LATEST [total]: lap N of the
# lap file FILE (or its total) lasted between the two moments, each known to lie between
# its earliest and latest time (ns).
lap_within() {
    local lap lo hi
    lap=$(lap_ns "$1" "$2" "${7:-}")
    lo=$(($5 - $4 - 10000000))
    hi=$(($6 - $3 + 10000000))
    [ "$lap" -ge "$lo" ] && [ "$lap" -le "$hi" ] ||
        fail "${7:-lap} $2 lasted $lap ns, not between $lo and $hi"
}

# shows_lcd SCREEN.pbm PARTS WANT: the window's picture matches the headless SCREEN in
# PARTS (still or fixed, see lcd_compare.py), and the comparison's report holds WANT.
shows_lcd() {
    window_shot "$WORK/shown.ppm" &&
        python3 "$SRC/tests/lcd_compare.py" "$WORK/shown.ppm" "$1" "$2" >"$WORK/compare.txt" &&
        grep -qF -- "$3" "$WORK/compare.txt"
}

# window_shot FILE.ppm: the window's picture, through ImageMagick.
window_shot() {
    timeout 10 xwd -id "$WID" -silent >"$WORK/shot.xwd" || fail "xwd failed"
    timeout 20 convert "xwd:$WORK/shot.xwd" "ppm:$1" || fail "convert failed"
}

# headless_snap FILE.pbm: the same program's screen from the script runner, untouched.
headless_snap() {
    local dir=$WORK/headless
    mkdir -p "$dir"
    printf 'snap %s\n' "$1" >"$dir/script"
    (cd "$dir" && timeout 20 "$TIKKO" --script script) || fail "the script runner failed"
    [ -s "$1" ] || fail "the script runner wrote no snapshot"
}
