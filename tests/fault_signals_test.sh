#!/usr/bin/env bash
# SIGTERM and SIGHUP while the watch runs end the program as F10 does: the final lap is
# recorded, the terminal gets its screen and modes back, and the exit code is F10's (0, or
# 3 with the laps on standard error when they cannot be written). Also a real hang-up: the
# terminal goes away under the running program.
# usage: fault_signals_test.sh path/to/tikko SOURCE_DIR
set -u
TIKKO=$(realpath "$1")
SRC=$(realpath "$2")
. "$SRC/tests/fault_lib.sh"

LAP='[ 12][0-9]:[0-5][0-9]:[0-5][0-9]\.[0-9][0-9]'

# --- headless ------------------------------------------------------------------------
printf 'key F3\nwait 1\nkey Space\nsnap mark.pbm\nwait 86000\n' > "$WORK/held.txt"
for sig in TERM HUP QUIT; do
    D=$WORK/headless-$sig
    mkdir -p "$D"
    start_script "$D" "$WORK/held.txt" L.DAT
    await_file "$D/mark.pbm" || fail "headless SIG$sig: the split was not done"
    kill -"$sig" "$PID"
    await_exit "$PID"
    if [ "$RC" = 0 ] && check_laps "$D/L.DAT" --fresh --lines 2 && [ ! -s "$D/err.txt" ]; then
        pass "headless SIG$sig while running: exit 0, the final lap recorded after the split"
    else
        fail "headless SIG$sig: exit $RC, stderr: $(cat "$D/err.txt")"
    fi

    D=$WORK/headless-full-$sig
    mkdir -p "$D"
    start_script "$D" "$WORK/held.txt" /dev/full
    await_file "$D/mark.pbm" || fail "headless SIG$sig, /dev/full: the split was not done"
    kill -"$sig" "$PID"
    await_exit "$PID"
    if [ "$RC" = 3 ] &&
       grep -Eqz "^tikko: could not save 2 laps to /dev/full: No space left on device
 0:00:01\.00  0:00:01\.00
$LAP $LAP
\$" "$D/err.txt"; then
        pass "headless SIG$sig while running, laps unwritable: exit 3, both laps on standard error"
    else
        fail "headless SIG$sig, /dev/full: exit $RC, stderr: $(cat "$D/err.txt")"
    fi
done

# --- in a terminal ---------------------------------------------------------------------
if ! command -v tmux >/dev/null 2>&1; then
    skip "terminal restored on signals: tmux is not installed"
    finish
fi
export LC_ALL=C.UTF-8
SOCKS=()
SOCK=
tmux_cleanup() {
    local s
    for s in "${SOCKS[@]}"; do
        tmux -L "$s" kill-server >/dev/null 2>&1
        rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$s"
    done
    cleanup
}
trap tmux_cleanup EXIT
TM() { tmux -u -L "$SOCK" "$@"; }
capture() { TM capture-pane -p -t tk 2>/dev/null; }
braille_shown() {
    local text
    text=$(cat)
    [[ $text == *[⠀-⣿]* ]]
}
came_back() {
    local text
    text=$(cat)
    [[ $text == *DONE* ]] && [[ $text != *[⠀-⣿]* ]]
}
wait_screen() {
    local check=$1 i
    for ((i = 0; i < 200; i++)); do
        if capture | "$check"; then return 0; fi
        sleep 0.05
    done
    return 1
}

# Runs the program in a new tmux server, lap file LAPFILE; the shell around it notes its
# pid, its exit status and the terminal modes before and after, and ignores hang-ups
# itself so that it can note the status after a real one.
start_in_tmux() {
    local name=$1 lapfile=$2
    DIR=$WORK/tmux-$name
    mkdir -p "$DIR"
    SOCK="tikko-fault-$$-$name"
    SOCKS+=("$SOCK")
    TM -f /dev/null new-session -d -x 170 -y 30 -s tk \
        "cd '$DIR' && trap '' HUP; stty -g > stty.before; \
LANG=C.UTF-8 TIKKO_GRAPHICS=braille sh -c 'echo \$\$ > tikko.pid; exec \"\$0\" \"\$1\" 2>err.txt' '$TIKKO' '$lapfile'; \
echo EXIT=\$? > exit; stty -g > stty.after 2>/dev/null; echo DONE; sleep 60"
    wait_screen braille_shown || fail "$name: the screen was not shown"
    local before
    before=$(capture)
    TM send-keys -t tk F3
    local i
    for ((i = 0; i < 200; i++)); do
        [ "$(capture)" != "$before" ] && break
        sleep 0.05
    done
    sleep 0.3
}

await_status() {
    local i
    for ((i = 0; i < 200; i++)); do
        [ -s "$DIR/exit" ] && return 0
        sleep 0.05
    done
    return 1
}

for sig in HUP TERM QUIT; do
    start_in_tmux "sig$sig" LAPS
    kill -"$sig" "$(cat "$DIR/tikko.pid")"
    if ! await_status; then
        fail "terminal SIG$sig: the program did not end"
    else
        st=$(cat "$DIR/exit")
        wait_screen came_back || fail "terminal SIG$sig: the shell's screen did not come back"
        cmp -s "$DIR/stty.before" "$DIR/stty.after" || fail "terminal SIG$sig: terminal modes not restored"
        if [ "$st" = EXIT=0 ] && check_laps "$DIR/LAPS" --fresh --lines 1; then
            pass "terminal SIG$sig while running: exit 0, final lap recorded, screen and modes back"
        else
            fail "terminal SIG$sig: $st, stderr: $(cat "$DIR/err.txt")"
        fi
    fi
    TM kill-server >/dev/null 2>&1
done

start_in_tmux unwritable /dev/full
kill -TERM "$(cat "$DIR/tikko.pid")"
if await_status; then
    wait_screen came_back || fail "terminal SIGTERM, unwritable: the shell's screen did not come back"
    cmp -s "$DIR/stty.before" "$DIR/stty.after" || fail "terminal SIGTERM, unwritable: modes not restored"
    if [ "$(cat "$DIR/exit")" = EXIT=3 ] &&
       grep -Eqz "^tikko: could not save 1 lap to /dev/full: No space left on device
$LAP $LAP
\$" "$DIR/err.txt"; then
        pass "terminal SIGTERM, laps unwritable: exit 3 with the lap on standard error, terminal back"
    else
        fail "terminal SIGTERM, unwritable: $(cat "$DIR/exit"), stderr: $(cat "$DIR/err.txt")"
    fi
else
    fail "terminal SIGTERM, unwritable: the program did not end"
fi
TM kill-server >/dev/null 2>&1

# Stopped and continued (kill -TSTP, then fg in the shell): the shell has had the screen
# meanwhile, so everything must be drawn again, not only what changes.
DIR=$WORK/tmux-stop
mkdir -p "$DIR"
SOCK="tikko-fault-$$-stop"
SOCKS+=("$SOCK")
TM -f /dev/null new-session -d -x 170 -y 30 -s tk "cd '$DIR' && PS1='$ ' exec bash --norc -i"
TM send-keys -t tk "LANG=C.UTF-8 TIKKO_GRAPHICS=braille '$TIKKO' LAPS 2>err.txt & echo \$! > tikko.pid; fg" Enter
if wait_screen braille_shown; then
    sleep 0.3
    before=$(capture | tail -n +4)
    kill -TSTP "$(cat "$DIR/tikko.pid")"
    for ((i = 0; i < 200; i++)); do
        capture | braille_shown || break
        sleep 0.05
    done
    TM send-keys -t tk "clear; echo shell was here; fg" Enter
    redrawn=no
    for ((i = 0; i < 200; i++)); do
        [ "$(capture | tail -n +4)" = "$before" ] && { redrawn=yes; break; }
        sleep 0.05
    done
    if [ "$redrawn" = yes ]; then
        pass "stopped and continued in a terminal: the whole screen drawn again"
    else
        fail "stopped and continued: the screen was not drawn again whole: $(capture | head -12)"
    fi
    TM send-keys -t tk F10
else
    fail "stop and continue: the screen was not shown"
fi
TM kill-server >/dev/null 2>&1

# A real hang-up: the terminal itself goes away.
start_in_tmux hangup LAPS
pid=$(cat "$DIR/tikko.pid")
TM kill-server >/dev/null 2>&1
if await_status; then
    if [ "$(cat "$DIR/exit")" = EXIT=0 ] && check_laps "$DIR/LAPS" --fresh --lines 1; then
        pass "the terminal hung up under the running watch: exit 0, final lap recorded"
    else
        fail "hang-up: $(cat "$DIR/exit"), stderr: $(cat "$DIR/err.txt")"
    fi
else
    fail "hang-up: the program did not end"
    kill -9 "$pid" 2>/dev/null
fi

finish
