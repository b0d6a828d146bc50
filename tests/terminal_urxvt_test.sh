#!/usr/bin/env bash
# tikko --tty in a real urxvt 9.30 (no pictures), DejaVu Sans Mono 10, at 80 x 24, 80 x 23
# and 80 x 22, its own TERM (rxvt-unicode-256color), under a virtual X server: the text rendition in every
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
xvfb_start
# urxvt reads no settings of the user's: its resources come from the command line.
export HOME=$WORK/home
mkdir -p "$HOME"
for rows in 24 23 22; do
    fresh_run "run-$rows"
    text_references 80 "$rows"
    open_terminal "tikko-urxvt-$rows" urxvt -fn 'xft:DejaVu Sans Mono:size=10' \
        -geometry "80x$rows" -title "tikko-urxvt-$rows" +sb -e sh -c "$(text_inner_command)" ||
        fail "no window titled tikko-urxvt-$rows appeared"
    check_text_states
    check_end no
    echo "80 x $rows: done"
    kill "$TIKKO_PID"
    wait "$TIKKO_PID" 2>/dev/null
done
echo PASS
