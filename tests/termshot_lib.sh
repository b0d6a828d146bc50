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

# A lap file of eight laps, and the headless snapshots of its start and history window.
make_fixture() {
    RUN=$WORK/run
    mkdir -p "$RUN" "$WORK/headless"
    python3 - "$RUN/laps.dat" <<'EOF'
import sys
def text(v):
    return "%2d:%02d:%02d.%02d" % (v // 360000, v // 6000 % 60, v // 100 % 60, v % 100)
with open(sys.argv[1], "w", newline="") as f:
    total = 0
    for k in range(1, 9):
        lap = 3000 + 137 * k
        total += lap
        f.write("%s %s\r\n" % (text(lap), text(total)))
EOF
    cp "$RUN/laps.dat" "$WORK/headless/laps.dat"
    printf 'clock 2026-01-01 12:00:00.00\nsnap %s\nkey F7\nsnap %s\n' \
        "$WORK/start.pbm" "$WORK/history.pbm" >"$WORK/headless/script"
    (cd "$WORK/headless" && HOME=$WORK/headless timeout 20 "$TIKKO" --script script laps.dat) \
        >/dev/null || fail "the script runner failed"
}

# The command a terminal runs: tikko in $RUN with a record of its keys, then its exit
# status in $RUN/exit, the terminal's modes before and after, then a pause so that the
# window stays for the last screenshot.
inner_command() {
    printf 'cd %q && stty -g > stty.before; %s %q --record rec.txt laps.dat; echo $? > exit; stty -g > stty.after; exec sleep 600' \
        "$RUN" "${1:-}" "$TIKKO"
}

# Waits for the window titled $1 and gives it the focus. Sets WID.
term_window() {
    local i
    WID=
    for i in $(seq 150); do
        WID=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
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
    timeout 10 xdotool windowfocus --sync "$WID" || fail "could not focus the window"
}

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

# The whole run in a terminal whose window is $1 and whose picture is in $2's colours
# (kitty or sixel): the picture, the history window, start, split and stop, the braille
# once the font is small and the window low, F10.
# `shrink` is the terminal's key for a smaller font, pressed `times` times.
check_terminal() {
    local title=$1 colours=$2 shrink=$3 times=$4
    [ -n "$WID" ] || term_window "$title" || fail "no window titled $title appeared"
    focus
    await_shot 40 lcd "$colours" "$WORK/start.pbm" still ||
        { cat "$WORK/shot.txt"; fail "the terminal does not show the start's LCD"; }
    echo "start: $(cat "$WORK/shot.txt")"
    press F7
    await_shot 20 lcd "$colours" "$WORK/history.pbm" still ||
        { cat "$WORK/shot.txt"; fail "the history window is not shown as the snapshot"; }
    echo "history: $(cat "$WORK/shot.txt")"
    press F7
    await_shot 20 lcd "$colours" "$WORK/start.pbm" still ||
        { cat "$WORK/shot.txt"; fail "the history window did not close"; }

    # Start: the running fields change, the rest stays.
    press F3
    poll 20 eval '! shot_holds lcd "$colours" "$WORK/start.pbm" still' ||
        fail "F3 did not start the watch"
    shot_holds lcd "$colours" "$WORK/start.pbm" fixed ||
        { cat "$WORK/shot.txt"; fail "the running watch changed the fixed parts"; }
    sleep 0.5
    press space
    poll 20 laps_added 1 || fail "Space did not split: $(tail -c 100 "$RUN/laps.dat")"
    sleep 0.3
    press F5
    poll 20 laps_added 2 || fail "F5 did not stop with a split"
    await_shot 20 lcd "$colours" "$WORK/start.pbm" fixed ||
        { cat "$WORK/shot.txt"; fail "the stopped watch's picture is wrong"; }
    echo "start, split, stop: $(cat "$WORK/shot.txt")"

    # A smaller font, then a window too low for the LCD but wide enough for the braille
    # at half size: 820 x 204 pixels are 25 rows of 8, 28 of 7 or 34 of 6, and at most
    # 24 of them (192 pixels) above the bottom line.
    local k
    for ((k = 0; k < times; k++)); do
        press "$shrink"
        sleep 0.4
    done
    timeout 10 xdotool windowsize --sync "$WID" 820 204 || fail "could not resize the window"
    await_shot 20 braille ||
        { cat "$WORK/shot.txt"; fail "no braille after the resize"; }
    echo "resized: $(cat "$WORK/shot.txt")"

    press F10
    poll 20 test -s "$RUN/exit" || fail "F10 did not end the program"
    [ "$(cat "$RUN/exit")" = 0 ] || fail "exit status $(cat "$RUN/exit"), not 0"
    poll 10 test -s "$RUN/stty.after" || fail "the shell did not come back"
    cmp -s "$RUN/stty.before" "$RUN/stty.after" || fail "the terminal's modes were not restored"
    await_shot 20 none || { cat "$WORK/shot.txt"; fail "a picture is left after F10"; }
    laps_added 2 || fail "the lap file does not hold the two new laps"
    [ "$(recorded_keys)" = "F7 F7 F3 Space F5 F10 " ] ||
        fail "keys read: $(recorded_keys)"
    echo PASS
}
