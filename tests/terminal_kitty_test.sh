#!/usr/bin/env bash
# tikko --tty in a real kitty (kitty graphics), DejaVu Sans Mono 10, 80 x 24, under a
# virtual X server with software GL: every state pixel for pixel as the headless snapshot,
# the picture away while the window is too small and the same again after, keys through
# xdotool, nothing left after F10. See termshot_lib.sh.
# usage: terminal_kitty_test.sh path/to/tikko SOURCE_DIR
set -u
TIKKO=$(realpath "$1")
SRC=$2
. "$SRC/tests/termshot_lib.sh"

need kitty Xvfb xdotool import python3 timeout
need_font "DejaVu Sans Mono"

make_fixture
fresh_run run
xvfb_start
export LIBGL_ALWAYS_SOFTWARE=1
# kitty's own state (the last window size, which it would take again) stays in WORK.
export XDG_CACHE_HOME=$WORK/cache XDG_CONFIG_HOME=$WORK/config XDG_STATE_HOME=$WORK/state
if ! open_terminal tikko-kitty-test kitty --config NONE -o remember_window_size=no \
    -o "font_family=DejaVu Sans Mono" -o font_size=10 \
    -o initial_window_width=80c -o initial_window_height=24c \
    --title tikko-kitty-test sh -c "$(inner_command)"; then
    # kitty needs OpenGL 3.3; without it (no Mesa software renderer) it opens no window.
    skip "kitty opened no window under Xvfb: $(tail -n 3 "$WORK/term.log" | tr '\n' ' ')"
fi
check_states kitty
check_gives_way 400 200
check_end
echo PASS
