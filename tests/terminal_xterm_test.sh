#!/usr/bin/env bash
# tikko --tty in a real xterm in VT340 mode (sixel) at 80 x 24 under a virtual X server:
# the LCD pixel for pixel as the headless snapshot, keys through xdotool, the braille once
# the window holds no LCD, nothing left after F10. See termshot_lib.sh.
# usage: terminal_xterm_test.sh path/to/tikko SOURCE_DIR
set -u
TIKKO=$(realpath "$1")
SRC=$2
. "$SRC/tests/termshot_lib.sh"

need xterm Xvfb xdotool import python3 timeout
fc-list 2>/dev/null | grep -q "DejaVu Sans Mono" || skip "the font DejaVu Sans Mono is not installed"

make_fixture
xvfb_start
# 256 colours, so that the braille's background shows in a screenshot.
open_terminal tikko-xterm-test xterm -ti vt340 -fa 'DejaVu Sans Mono' -fs 10 -geometry 80x24 \
    -T tikko-xterm-test -e sh -c "$(inner_command TERM=xterm-256color)" ||
    fail "no window titled tikko-xterm-test appeared"
# xterm's smaller-font key twice: cells of 8 x 17 become 6 x 13, then 4 x 8.
check_terminal tikko-xterm-test sixel shift+KP_Subtract 2
