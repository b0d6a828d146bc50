#!/usr/bin/env bash
# tikko --tty in a real mlterm 3.9 (sixel as whole cells, colours in bytes), DejaVu Sans
# Mono at 16 pixels (cells of 10 x 19), 80 x 24, under a virtual X server: every state
# pixel for pixel as the headless snapshot in the window's own colours, the picture away
# while the window is too small and the same again after, keys through xdotool, nothing
# left after F10. See termshot_lib.sh.
# usage: terminal_mlterm_test.sh path/to/tikko SOURCE_DIR
set -u
TIKKO=$(realpath "$1")
SRC=$2
. "$SRC/tests/termshot_lib.sh"

need mlterm Xvfb xdotool import python3 timeout
need_font "DejaVu Sans Mono"

make_fixture
fresh_run run
xvfb_start
# mlterm's settings stay in WORK.
export HOME=$WORK/home
mkdir -p "$HOME"
open_terminal tikko-mlterm-test mlterm --deffont='DejaVu Sans Mono' -w 16 --sb=false \
    -g 80x24 -T tikko-mlterm-test -e sh -c "$(inner_command TERM=xterm-256color)" ||
    fail "no window titled tikko-mlterm-test appeared"
check_states kitty
check_gives_way 400 200
check_end
echo PASS
