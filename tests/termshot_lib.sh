# Shared by the tests that run tikko --tty in a real terminal under a virtual X server and
# read the terminal's window back with screenshots. Source it with TIKKO and SRC set; see
# xvfb_lib.sh for WORK, fail and the clean-up on exit (TIKKO_PID is the terminal's).
. "$SRC/tests/xvfb_lib.sh"

skip() {
    echo "SKIP: $*"
    exit 77
}

need() {
    local t
    for t in "$@"; do
        command -v "$t" >/dev/null 2>&1 || skip "$t is not installed"
    done
}

# Polls `cmd` until it succeeds, about every 0.2 seconds for at most `secs` seconds.
poll() {
    local secs=$1 end
    shift
    end=$((SECONDS + secs))
    while ! "$@"; do
        [ $SECONDS -lt $end ] || return 1
        sleep 0.2
    done
}

# A D-Bus session bus of the test's own, for terminals that want one: exported, and ended
# on exit with the services it started.
dbus_start() {
    local out
    out=$(dbus-daemon --session --fork --print-address=1 --print-pid=1) ||
        fail "no D-Bus session bus"
    DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$out")
    export DBUS_SESSION_BUS_ADDRESS
    MORE_PIDS+=("$(sed -n 2p <<<"$out")")
}

# Ends the processes that the session bus started (services such as a terminal's server),
# then the bus: their ids are the bus's children.
dbus_services_end() {
    local bus p
    for bus in "${MORE_PIDS[@]}"; do
        for p in $(ps -o pid= --ppid "$bus" 2>/dev/null); do kill "$p" 2>/dev/null; done
    done
}

# The terminal's font must be installed for its size in cells and pixels to be known.
need_font() {
    fc-list 2>/dev/null | grep -qF "$1" || skip "the font $1 is not installed"
}

# A lap file of eight laps, and the headless snapshots of the states every terminal test
# visits: the start, the history window (F7), the About window (F7, F1) and the main screen
# after it closed (x).
make_fixture() {
    RUN=$WORK/run
    mkdir -p "$RUN" "$WORK/headless"
    python3 - "$RUN/laps.dat" <<'PY'
import sys
def text(v):
    return "%2d:%02d:%02d.%02d" % (v // 360000, v // 6000 % 60, v // 100 % 60, v % 100)
with open(sys.argv[1], "w", newline="") as f:
    total = 0
    for k in range(1, 9):
        lap = 3000 + 137 * k
        total += lap
        f.write("%s %s\r\n" % (text(lap), text(total)))
PY
    cp "$RUN/laps.dat" "$WORK/headless/laps.dat"
    printf 'clock 2026-01-01 12:00:00.00\nsnap %s\nkey F7\nsnap %s\nkey F7\nkey F1\nsnap %s\nkey x\nsnap %s\n' \
        "$WORK/start.pbm" "$WORK/history.pbm" "$WORK/about.pbm" "$WORK/closed.pbm" \
        >"$WORK/headless/script"
    (cd "$WORK/headless" && HOME=$WORK/headless timeout 20 "$TIKKO" --script script laps.dat) \
        >/dev/null || fail "the script runner failed"
}

# A directory of its own for one more run, with the fixture's eight laps.
fresh_run() {
    RUN=$WORK/$1
    mkdir -p "$RUN"
    cp "$WORK/headless/laps.dat" "$RUN/laps.dat"
}

# The command a terminal runs: `before` (if given), then tikko in $RUN with a record of its
# keys and `env` in its environment; its exit status in $RUN/exit, the terminal's modes
# before and after; then, the terminal raw, the first byte it sends in $RUN/mouse.after
# (the test clicks, then types z: a mouse mode left on would send the click first); then a
# pause so that the window stays, the shell's id in $RUN/shell.pid.
inner_command() {
    local env=${1:-} before=${2:-}
    printf 'cd %q && echo $$ > shell.pid && %s stty -g > stty.before; %s %q --record rec.txt laps.dat; echo $? > exit; stty -g > stty.after; stty raw -echo; : > mouse.ready; head -c 1 > mouse.after; stty "$(cat stty.after)"; exec sleep 600' \
        "$RUN" "$before" "$env" "$TIKKO"
}

# Waits for the window titled $1 (or of the class C for class:C) and gives it the focus.
# Sets WID.
term_window() {
    local i how=(--name "^$1\$")
    [[ $1 == class:* ]] && how=(--class "^${1#class:}\$")
    WID=
    for i in $(seq 150); do
        WID=$(xdotool search --onlyvisible "${how[@]}" 2>/dev/null | head -n 1)
        [ -n "$WID" ] && break
        kill -0 "$TIKKO_PID" 2>/dev/null || break
        sleep 0.2
    done
    [ -n "$WID" ]
}

# open_terminal TITLE COMMAND...: starts the terminal and waits for its window. A terminal
# that ends before its window appears (seen once, at the start of a full parallel run,
# with nothing in its way afterwards) is shown with what it said and started once more.
# False when no window came.
open_terminal() {
    local title=$1 try
    shift
    for try in 1 2; do
        "$@" >"$WORK/term.log" 2>&1 &
        TIKKO_PID=$!
        term_window "$title" && return 0
        kill -0 "$TIKKO_PID" 2>/dev/null && return 1
        echo "the terminal ended before its window appeared (try $try): $(tail -n 3 \
            "$WORK/term.log" | tr '\n' ' ')"
    done
    return 1
}

focus() {
    timeout 10 xdotool windowraise "$WID" windowfocus --sync "$WID" ||
        fail "could not focus the window"
}

# Keys go to the focused window, as typed; each waits a moment for the terminal to pass it
# on in order.
press() {
    local k
    for k in "$@"; do
        timeout 10 xdotool key --delay 0 "$k" || fail "xdotool could not press $k"
        sleep 0.1
    done
}

shot() {
    timeout 20 import -window "$WID" -depth 8 "ppm:$WORK/shot.ppm" 2>/dev/null
}

# Polls screenshots until term_shot.py ARGS... holds, at most `secs` seconds; the last
# answer is in $WORK/shot.txt.
await_shot() {
    local secs=$1
    shift
    poll "$secs" shot_holds "$@"
}

shot_holds() {
    shot && python3 "$SRC/tests/term_shot.py" "$WORK/shot.ppm" "$@" >"$WORK/shot.txt" 2>&1
}

# The lap file: the eight laps of the fixture and `n` more, each a lap line whose total is
# the previous total and its lap (the series goes on across runs).
laps_added() {
    python3 - "$RUN/laps.dat" "$1" <<'EOF'
import re, sys
data = open(sys.argv[1], "rb").read()
want = 8 + int(sys.argv[2])
lines = data.split(b"\r\n")
if lines[-1] != b"" or len(lines) - 1 != want:
    sys.exit(1)
t = rb"([ 1-9]\d):([0-5]\d):([0-5]\d)\.(\d\d)"
total = 0
for line in lines[:-1]:
    m = re.fullmatch(t + b" " + t, line)
    if not m:
        sys.exit("not a lap line: %r" % line)
    g = [int(v) for v in m.groups()]
    h = lambda a, b, c, d: ((a * 60 + b) * 60 + c) * 100 + d
    if h(*g[4:]) != total + h(*g[:4]):
        sys.exit("total %r is not the last total and the lap" % line)
    total = h(*g[4:])
EOF
}

recorded_keys() {
    grep '^key ' "$RUN/rec.txt" 2>/dev/null | cut -d' ' -f2 | tr '\n' ' '
}

# The states every test visits, in the window $WID whose picture is in the colours
# $1 (kitty or sixel, see term_shot.py): the start, the history window, the About window and
# the main screen after it, each pixel for pixel as its headless snapshot below the top
# line; then start, split and stop, the fixed parts as at the start.
check_states() {
    local colours=$1
    focus
    await_shot 40 lcd "$colours" "$WORK/start.pbm" still ||
        { cat "$WORK/shot.txt"; fail "the terminal does not show the start's LCD"; }
    echo "start: $(cat "$WORK/shot.txt")"
    local keys state
    for state in "F7 history" "F7 start" "F1 about" "x closed"; do
        press "${state% *}"
        await_shot 20 lcd "$colours" "$WORK/${state#* }.pbm" still ||
            { cat "$WORK/shot.txt"; fail "${state#* } is not shown as its snapshot"; }
        echo "${state#* }: $(cat "$WORK/shot.txt")"
    done

    # Start: the running fields change, the rest stays.
    press F3
    poll 20 eval '! shot_holds lcd "$colours" "$WORK/closed.pbm" still' ||
        fail "F3 did not start the watch"
    shot_holds lcd "$colours" "$WORK/closed.pbm" fixed ||
        { cat "$WORK/shot.txt"; fail "the running watch changed the fixed parts"; }
    press space
    poll 20 laps_added 1 || fail "Space did not split: $(tail -c 100 "$RUN/laps.dat")"
    press F5
    poll 20 laps_added 2 || fail "F5 did not stop with a split"
    await_shot 20 lcd "$colours" "$WORK/closed.pbm" fixed ||
        { cat "$WORK/shot.txt"; fail "the stopped watch's picture is wrong"; }
    echo "start, split, stop: $(cat "$WORK/shot.txt")"
}

# The window made too small for the text rendition (to W x H pixels) takes the picture
# away; at its old size again the picture, drawn afresh, is the one the frames had made.
check_gives_way() {
    local w=$1 h=$2 geometry
    geometry=$(xdotool getwindowgeometry --shell "$WID") || fail "no window geometry"
    local WIDTH HEIGHT
    eval "$(grep -E '^(WIDTH|HEIGHT)=' <<<"$geometry")"
    shot && cp "$WORK/shot.ppm" "$WORK/framed.ppm"
    timeout 10 xdotool windowsize --sync "$WID" "$w" "$h" || fail "could not resize the window"
    await_shot 20 none || { cat "$WORK/shot.txt"; fail "the picture stayed at $w x $h"; }
    timeout 10 xdotool windowsize --sync "$WID" "$WIDTH" "$HEIGHT" ||
        fail "could not resize the window back"
    await_shot 20 same "$WORK/framed.ppm" ||
        { cat "$WORK/shot.txt"; fail "drawn afresh, the picture differs from the frames'"; }
    echo "resized and back: $(cat "$WORK/shot.txt")"
}

# F10: the program ends with status 0, the terminal's modes as before, no picture left and
# no mouse mode; the keys read were those pressed. `picture` is no for a text terminal.
check_end() {
    local picture=${1:-yes}
    press F10
    poll 20 test -s "$RUN/exit" || fail "F10 did not end the program"
    [ "$(cat "$RUN/exit")" = 0 ] || fail "exit status $(cat "$RUN/exit"), not 0"
    poll 10 test -e "$RUN/mouse.ready" || fail "the shell did not come back"
    cmp -s "$RUN/stty.before" "$RUN/stty.after" || fail "the terminal's modes were not restored"
    if [ "$picture" = yes ]; then
        await_shot 20 none || { cat "$WORK/shot.txt"; fail "a picture is left after F10"; }
    fi
    local geometry WIDTH HEIGHT
    geometry=$(xdotool getwindowgeometry --shell "$WID") || fail "no window geometry"
    eval "$(grep -E '^(WIDTH|HEIGHT)=' <<<"$geometry")"
    timeout 10 xdotool mousemove --window "$WID" $((WIDTH / 2)) $((HEIGHT / 2)) click 1 ||
        fail "xdotool could not click"
    press z
    poll 10 test -s "$RUN/mouse.after" || fail "the terminal sent nothing for the key"
    [ "$(cat "$RUN/mouse.after")" = z ] ||
        fail "the terminal still reports the mouse: $(od -c "$RUN/mouse.after" | head -n 1)"
    laps_added 2 || fail "the lap file does not hold the two new laps"
    [ "$(recorded_keys)" = "F7 F7 F1 x F3 Space F5 F10 " ] ||
        fail "keys read: $(recorded_keys)"
}

# A text terminal: the reference first, in the window itself, then tikko. The references
# are the text rendition's cells at the window's size, from a detached tmux; the window
# showing each must look as it does when tikko shows that state, but for the top line.
# `open` starts the terminal running the command given to it.
text_references() {
    local cols=$1 rows=$2
    rm -rf "$WORK/refs" "$WORK"/ref_*.ppm
    mkdir -p "$WORK/refs"
    cp "$RUN/laps.dat" "$WORK/refs/laps.dat"
    python3 "$SRC/tests/terminal_cells.py" capture "$TIKKO" "$WORK/refs" "$cols" "$rows" ||
        fail "no reference of the text rendition"
}

text_inner_command() {
    inner_command "${1:-}" "python3 $(printf %q "$(realpath "$SRC")/tests/terminal_cells.py") show $(printf %q "$WORK/refs") 2>$(printf %q "$WORK/refs/show.err");"
}

check_text_states() {
    local k
    focus
    for k in 0 1 2 3; do
        poll 20 test -e "$WORK/refs/shown_$k" || fail "reference $k was not shown"
        # Drawn once the window stops changing.
        local before=
        poll 20 eval 'shot && cmp -s "$WORK/shot.ppm" "$WORK/ref_$k.ppm" 2>/dev/null ||
            { cp "$WORK/shot.ppm" "$WORK/ref_$k.ppm"; false; }' ||
            fail "reference $k did not settle"
        : >"$WORK/refs/next_$k"
    done
    local state k=0
    for state in "" F7 "F7 F1" x; do
        [ -n "$state" ] && press $state
        await_shot 20 sametext "$WORK/ref_$k.ppm" ||
            { cat "$WORK/shot.txt"; fail "state $k differs from the cells' reference"; }
        echo "state $k: $(cat "$WORK/shot.txt")"
        k=$((k + 1))
    done
    press F3
    poll 20 eval '! shot_holds sametext "$WORK/ref_3.ppm"' || fail "F3 did not start the watch"
    press space
    poll 20 laps_added 1 || fail "Space did not split: $(tail -c 100 "$RUN/laps.dat")"
    press F5
    poll 20 laps_added 2 || fail "F5 did not stop with a split"
}
