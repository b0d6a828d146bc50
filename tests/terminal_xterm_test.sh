#!/usr/bin/env bash
# tikko --tty in a real xterm 379 in VT340 mode (sixel), DejaVu Sans Mono 10 (cells of 8 x 17),
# under a virtual X server: every state pixel for pixel as the headless snapshot at 80 x 24,
# the picture away while the window is too small and the same again after, keys through
# xdotool, nothing left after F10. Then at 1400 x 700 pixels: scale 1 within xterm's
# default largest picture (1000 x 1000), scale 2 where it is raised. See termshot_lib.sh.
# usage: terminal_xterm_test.sh path/to/tikko SOURCE_DIR
set -u
TIKKO=$(realpath "$1")
SRC=$2
. "$SRC/tests/termshot_lib.sh"

need xterm Xvfb xdotool import python3 timeout
need_font "DejaVu Sans Mono"

make_fixture
xvfb_start
open_xterm() {
    local title=$1
    shift
    open_terminal "$title" xterm -ti vt340 -fa 'DejaVu Sans Mono' -fs 10 -geometry 80x24 \
        -T "$title" "$@" -e sh -c "$(inner_command TERM=xterm-256color)" ||
        fail "no window titled $title appeared"
}

fresh_run run
open_xterm tikko-xterm-test
check_states sixel
check_gives_way 400 200

# A window of 1400 x 700 pixels holds the LCD at scale 2, but xterm takes no picture that
# large: the largest it takes.
timeout 10 xdotool windowsize --sync "$WID" 1400 700 || fail "could not resize the window"
await_shot 20 lcd sixel "$WORK/closed.pbm" fixed && grep -q "at scale 1," "$WORK/shot.txt" ||
    { cat "$WORK/shot.txt"; fail "not at scale 1 within xterm's largest picture"; }
echo "1400 x 700, xterm's largest picture: $(cat "$WORK/shot.txt")"
check_end
kill "$TIKKO_PID"
wait "$TIKKO_PID" 2>/dev/null

fresh_run run-large
open_xterm tikko-xterm-large -xrm 'XTerm*maxGraphicSize: 2000x2000'
timeout 10 xdotool windowsize --sync "$WID" 1400 700 || fail "could not resize the window"
check_states sixel
grep -q "at scale 2," "$WORK/shot.txt" || fail "not at scale 2 with the larger limit"
check_end
echo PASS
