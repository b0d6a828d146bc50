#!/usr/bin/env bash
# tikko --tty in a real foot 1.13 (sixel, changed pixels only), DejaVu Sans Mono 10, 80 x 24,
# under weston's X11 back end on a virtual X server: every state pixel for pixel as the
# headless snapshot, keys through xdotool, nothing left after F10. The window stays the
# size weston gives it. See termshot_lib.sh.
# usage: terminal_foot_test.sh path/to/tikko SOURCE_DIR
set -u
TIKKO=$(realpath "$1")
SRC=$2
. "$SRC/tests/termshot_lib.sh"

need foot weston Xvfb xdotool import python3 timeout
need_font "DejaVu Sans Mono"

make_fixture
fresh_run run
xvfb_start
export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
socket=tikko-test-$$
weston --backend=x11-backend.so --socket="$socket" --width=900 --height=600 --idle-time=0 \
    >"$WORK/weston.log" 2>&1 &
MORE_PIDS+=($!)
poll 30 test -S "$XDG_RUNTIME_DIR/$socket" ||
    { cat "$WORK/weston.log"; fail "weston did not start"; }
poll 30 eval 'weston_wid=$(xdotool search --onlyvisible --class "^Weston Compositor$" |
    head -n 1); [ -n "$weston_wid" ]' || fail "no weston window"

cat >"$WORK/foot.ini" <<'INI'
[main]
font=DejaVu Sans Mono:size=10
dpi-aware=no
INI
WAYLAND_DISPLAY=$socket foot -c "$WORK/foot.ini" -W 80x24 -T tikko-foot-test \
    sh -c "$(inner_command TERM=xterm-256color)" >"$WORK/term.log" 2>&1 &
TIKKO_PID=$!
WID=$weston_wid
# Once the LCD shows, a click well below it gives foot weston's keyboard focus (tikko takes it
# for a click beside the LCD, which does nothing); then the pointer leaves weston's window,
# so that weston draws no pointer over the picture.
focus
poll 40 eval '! shot_holds none' || { cat "$WORK/term.log"; fail "foot shows no picture"; }
# term_shot.py says where the LCD's colours are: "LCD colours left at X0,Y0 to X1,Y1".
read -r x0 y1 < <(sed -n 's/.* at \([0-9]*\),[0-9]* to [0-9]*,\([0-9]*\).*/\1 \2/p' \
    "$WORK/shot.txt")
[ -n "${y1:-}" ] || fail "the picture is not where it can be found: $(cat "$WORK/shot.txt")"
timeout 10 xdotool mousemove --window "$WID" $((x0 + 300)) $((y1 + 80)) click 1 \
    mousemove 2040 1020 || fail "xdotool could not click"
check_states sixel
check_end
echo PASS
