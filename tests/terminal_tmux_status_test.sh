#!/usr/bin/env bash
# tikko in tmux 3.3 inside a real xterm (DejaVu Sans Mono 10) under a virtual X server: tmux's
# status line leaves an 80 x 24 window 80 x 23 cells, an 80 x 23 one 80 x 22. The pane, read
# back with capture-pane, must hold the cells of each state as a detached tmux of that size
# shows them (but for the top line), keys through xdotool; F10 ends the program with the
# terminal's modes and no mouse mode left. See termshot_lib.sh.
# usage: terminal_tmux_status_test.sh path/to/tikko SOURCE_DIR
set -u
TIKKO=$(realpath "$1")
SRC=$2
. "$SRC/tests/termshot_lib.sh"

need xterm tmux Xvfb xdotool import python3 timeout
need_font "DejaVu Sans Mono"

make_fixture
xvfb_start
SOCK=
tmux_end() {
    [ -n "$SOCK" ] && tmux -L "$SOCK" kill-server >/dev/null 2>&1
    [ -n "$SOCK" ] && rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$SOCK"
    xvfb_cleanup
}
trap tmux_end EXIT

# The pane's lines with their colours, the top line left out.
pane() {
    tmux -u -L "$SOCK" capture-pane -p -e -N -t tk 2>/dev/null | tail -n +2
}

# In an xterm of `rows` rows: tmux's pane is one row less.
run_in() {
    local rows=$1 k
    fresh_run "run-$rows"
    mkdir -p "$WORK/refs-$rows"
    cp "$RUN/laps.dat" "$WORK/refs-$rows/laps.dat"
    python3 "$SRC/tests/terminal_cells.py" capture "$TIKKO" "$WORK/refs-$rows" 80 $((rows - 1)) ||
        fail "no reference of the text rendition at 80 x $((rows - 1))"
    [ -n "$SOCK" ] && tmux -L "$SOCK" kill-server >/dev/null 2>&1
    SOCK=tikko-status-$$-$rows
    open_terminal "tikko-tmux-$rows" xterm -fa 'DejaVu Sans Mono' -fs 10 -geometry "80x$rows" \
        -T "tikko-tmux-$rows" -e tmux -u -L "$SOCK" -f /dev/null new-session -s tk \
        "$(inner_command LANG=C.UTF-8)" || fail "no window titled tikko-tmux-$rows appeared"
    focus
    local state k=0
    for state in "" F7 "F7 F1" x; do
        [ -n "$state" ] && press $state
        poll 20 eval '[ "$(pane)" = "$(tail -n +2 "$WORK/refs-$rows/ref_$k.ans")" ]' || {
            diff <(pane) <(tail -n +2 "$WORK/refs-$rows/ref_$k.ans") | head -n 20
            fail "80 x $((rows - 1)): state $k differs from the cells"; }
        echo "80 x $((rows - 1)), state $k: the cells as a detached tmux shows them"
        k=$((k + 1))
    done
    [ "$(tmux -L "$SOCK" display -p -t tk '#{mouse_standard_flag}#{mouse_sgr_flag}')" = 11 ] ||
        fail "no mouse reports asked for"
    press F3
    poll 20 eval '[ "$(pane)" != "$(tail -n +2 "$WORK/refs-$rows/ref_3.ans")" ]' ||
        fail "F3 did not start the watch"
    press space
    poll 20 laps_added 1 || fail "Space did not split"
    press F5
    poll 20 laps_added 2 || fail "F5 did not stop with a split"
    press F10
    poll 20 test -s "$RUN/exit" || fail "F10 did not end the program"
    [ "$(cat "$RUN/exit")" = 0 ] || fail "exit status $(cat "$RUN/exit"), not 0"
    poll 10 test -e "$RUN/mouse.ready" || fail "the shell did not come back"
    cmp -s "$RUN/stty.before" "$RUN/stty.after" || fail "the terminal's modes were not restored"
    [ "$(tmux -L "$SOCK" display -p -t tk '#{mouse_standard_flag}#{mouse_sgr_flag}')" = 00 ] ||
        fail "mouse reports still asked for after F10"
    [ "$(recorded_keys)" = "F7 F7 F1 x F3 Space F5 F10 " ] || fail "keys read: $(recorded_keys)"
    kill "$TIKKO_PID"
    wait "$TIKKO_PID" 2>/dev/null
}

run_in 24
run_in 23
echo PASS
