#!/usr/bin/env bash
# tikko --tty in a real Konsole 22.12 (kitty graphics, the whole picture each frame: it
# ignores frame edits), DejaVu Sans Mono 10, 80 x 24, under a virtual X server (Qt on xcb,
# a D-Bus session bus of its own): every state pixel for pixel as the headless snapshot in the
# window's colours, the picture away while the window is too small and the same again
# after, keys through xdotool, nothing left after F10. See termshot_lib.sh.
# usage: terminal_konsole_test.sh path/to/tikko SOURCE_DIR
set -u
TIKKO=$(realpath "$1")
SRC=$2
. "$SRC/tests/termshot_lib.sh"

need konsole dbus-daemon Xvfb xdotool import python3 timeout
need_font "DejaVu Sans Mono"

make_fixture
fresh_run run
xvfb_start
dbus_start
export QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data
export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -p "$XDG_DATA_HOME/konsole" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
cat >"$XDG_DATA_HOME/konsole/Test.profile" <<'PROFILE'
[Appearance]
Font=DejaVu Sans Mono,10,-1,5,50,0,0,0,0,0

[General]
Name=Test
Parent=FALLBACK/
TerminalColumns=80
TerminalRows=24
PROFILE
open_terminal class:konsole konsole --profile Test --hide-menubar \
    --hide-tabbar -e sh -c "$(inner_command TERM=xterm-256color)" ||
    fail "no Konsole window appeared: $(tail -n 3 "$WORK/term.log" | tr '\n' ' ')"
check_states kitty
check_gives_way 400 200
check_end
echo PASS
