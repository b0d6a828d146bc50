#!/usr/bin/env bash
# tikko --tty in a real urxvt 9.30 (no pictures), DejaVu Sans Mono 10, 80 x 24, its own
# TERM (rxvt-unicode-256color), under a virtual X server: the text rendition in every
# state, the window pixel for pixel as the same window showing the cells of that state
# (from a detached tmux), but for the top line; keys through xdotool; after F10 no mouse
# mode and the terminal as it was. See termshot_lib.sh.
# usage: terminal_urxvt_test.sh path/to/tikko SOURCE_DIR
set -u
TIKKO=$(realpath "$1")
SRC=$2
. "$SRC/tests/termshot_lib.sh"

need urxvt tmux Xvfb xdotool import python3 timeout
need_font "DejaVu Sans Mono"

make_fixture
fresh_run run
text_references 80 24
xvfb_start
# urxvt reads no settings of the user's: its resources come from the command line.
export HOME=$WORK/home
mkdir -p "$HOME"
open_terminal tikko-urxvt-test urxvt -fn 'xft:DejaVu Sans Mono:size=10' -geometry 80x24 \
    -title tikko-urxvt-test +sb -e sh -c "$(text_inner_command)" ||
    fail "no window titled tikko-urxvt-test appeared"
check_text_states
check_end no
echo PASS
