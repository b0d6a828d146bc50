#!/usr/bin/env bash
# tikko --tty in a real GNOME Terminal 3.46 (VTE 0.70: no pictures) at 80 x 24, 80 x 23 and
# 80 x 22 under a virtual X server, with a D-Bus session bus of its own and F1 and F10 left to the program
# (gsettings): the text rendition in every state, the window pixel for pixel as the same
# window showing the cells of that state (from a detached tmux), but for the top line;
# keys through xdotool; after F10 no mouse mode and the terminal as it was. See
# termshot_lib.sh.
# usage: terminal_gnome_test.sh path/to/tikko SOURCE_DIR
set -u
TIKKO=$(realpath "$1")
SRC=$2
. "$SRC/tests/termshot_lib.sh"

need gnome-terminal gsettings dbus-daemon tmux Xvfb xdotool import python3 timeout

make_fixture
xvfb_start
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_RUNTIME_DIR=$WORK/runtime
export LANG=C.UTF-8
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
dbus_start
trap 'dbus_services_end; xvfb_cleanup' EXIT
keys=org.gnome.Terminal.Legacy.Keybindings:/org/gnome/terminal/legacy/keybindings/
gsettings set org.gnome.Terminal.Legacy.Settings menu-accelerator-enabled false &&
    gsettings set "$keys" help disabled || fail "could not give F1 and F10 to the program"
for rows in 24 23 22; do
    fresh_run "run-$rows"
    text_references 80 "$rows"
    open_terminal class:Gnome-terminal gnome-terminal --wait --geometry "80x$rows" -- \
        sh -c "$(text_inner_command TERM=xterm-256color)" ||
        fail "no GNOME Terminal window appeared: $(tail -n 3 "$WORK/term.log" | tr '\n' ' ')"
    check_text_states
    check_end no
    echo "80 x $rows: done"
    # The window closes with what it runs; the next one must not be taken for it.
    kill "$(cat "$RUN/shell.pid")"
    wait "$TIKKO_PID" 2>/dev/null
    poll 20 eval '! xdotool search --onlyvisible --class "^Gnome-terminal$" >/dev/null' ||
        fail "the window did not close"
done
echo PASS
