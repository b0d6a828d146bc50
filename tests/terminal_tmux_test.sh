#!/usr/bin/env bash
# Drives the real program in a detached tmux at full size, half size and too small a size,
# with a resize while the watch runs, and reads the screen back with capture-pane.
# usage: terminal_tmux_test.sh path/to/tikko SOURCE_DIR
set -u

TIKKO=$(realpath "$1")
if ! command -v tmux >/dev/null 2>&1; then
    echo "SKIP: tmux is not installed"
    exit 77
fi
export LC_ALL=C.UTF-8

# One server per run: a server that was just killed may still hold its socket.
SOCKS=()
SOCK=
WORK=$(mktemp -d)
cleanup() {
    local s
    for s in "${SOCKS[@]}"; do
        tmux -L "$s" kill-server >/dev/null 2>&1
        rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$s"
    done
    rm -rf "$WORK"
}
trap cleanup EXIT

TM() { tmux -u -L "$SOCK" "$@"; }
FAILS=0
fail() { echo "FAIL: $*"; FAILS=$((FAILS + 1)); }
capture() { TM capture-pane -p -t tk 2>/dev/null; }

# Polls until the named check passes on the captured screen, at most about 10 seconds.
wait_screen() {
    local check=$1 i
    for ((i = 0; i < 200; i++)); do
        if capture | "$check" "${@:2}"; then return 0; fi
        sleep 0.05
    done
    return 1
}

# The LCD as braille: exactly `rows` lines of `cols` braille characters, all starting at
# the same column `left`, beginning at screen line `top`.
lcd_shown() {
    local cols=$1 rows=$2 left=$3 top=$4 n=0 line first=-1 lead body
    local i=0
    while IFS= read -r line; do
        if [[ $line == *[⠀-⣿]* ]]; then
            lead=${line%%[⠀-⣿]*}
            body=${line#"$lead"}
            body=${body%"${body##*[⠀-⣿]}"}
            [ -z "${body//[⠀-⣿]/}" ] || return 1
            [ ${#body} -eq "$cols" ] || return 1
            [ ${#lead} -eq "$left" ] || return 1
            [ $first -lt 0 ] && first=$i
            n=$((n + 1))
        fi
        i=$((i + 1))
    done
    [ $n -eq "$rows" ] && [ $first -eq "$top" ]
}

# The text rendition, its 80 x 25 cells from column `left` and line `top`: a field's
# label, a key's and the lap list's head where the LCD has them.
text_shown() {
    local left=$1 top=$2 lines=() line
    while IFS= read -r line; do lines+=("$line"); done
    [ "${lines[top + 2]:left + 31:17}" = "TT after last lap" ] &&
        [ "${lines[top + 13]:left + 47:3}" = Lap ] &&
        [ "${lines[top + 24]:left + 74:4}" = Exit ] &&
        [[ ${lines[*]} != *[⠀-⣿]* ]]
}

size_message() {
    local text
    text=$(cat)
    [[ $text == *"80 x 22"* ]] && [[ $text != *[⠀-⣿]* ]]
}

bells() {
    tr -cd '\a' < "$1" 2>/dev/null | wc -c
}

came_back() {
    local text
    text=$(cat)
    [[ $text == *DONE* ]] && [[ $text != *[⠀-⣿]* ]]
}

# Starts the program in a new tmux server at W x H, with its own directory $DIR and a
# record of its keys; the shell around it notes its pid, exit status and terminal modes.
start_tikko() {
    local name=$1 w=$2 h=$3
    DIR="$WORK/$name"
    mkdir -p "$DIR"
    SOCK="tikko-test-$$-$name"
    SOCKS+=("$SOCK")
    TM -f /dev/null new-session -d -x "$w" -y "$h" -s tk \
        "cd '$DIR' && stty -g > stty.before; \
LANG=C.UTF-8 ${GRAPHICS:+TIKKO_GRAPHICS=$GRAPHICS} \
sh -c 'echo \$\$ > tikko.pid; exec \"\$0\" --record rec.txt' '$TIKKO'; \
echo EXIT=\$? > exit; \
stty -g > stty.after; echo DONE; sleep 60"
    TM set-option -t tk window-size manual >/dev/null 2>&1
    TM pipe-pane -t tk -o "cat >> '$DIR/output'"
}

# Waits until the running watch changes the picture.
await_redraw() {
    local name=$1 before=$2 i
    for ((i = 0; i < 200; i++)); do
        [ "$(capture)" != "$before" ] && return
        sleep 0.05
    done
    fail "$name: the running watch did not redraw"
}

# The program must end with status 0 and give the shell its screen and modes back.
await_end() {
    local name=$1 how=$2 i
    for ((i = 0; i < 200; i++)); do
        [ -s "$DIR/exit" ] && break
        sleep 0.05
    done
    if [ ! -s "$DIR/exit" ]; then
        fail "$name: the program did not end after $how"
    else
        [ "$(cat "$DIR/exit")" = EXIT=0 ] || fail "$name: exit status $(cat "$DIR/exit"), not 0"
    fi
    wait_screen came_back || fail "$name: the shell's screen did not come back"
    cmp -s "$DIR/stty.before" "$DIR/stty.after" || fail "$name: terminal modes not restored"
}

check_laps() {
    local name=$1 want=$2 lines
    if [ ! -f "$DIR/TIKKO.DAT" ]; then
        fail "$name: no lap file"
        return
    fi
    lines=$(wc -l < "$DIR/TIKKO.DAT")
    [ "$lines" -eq "$want" ] || fail "$name: the lap file has $lines lines, not $want"
    grep -Evq $'^[ 0-9][0-9]:[0-9]{2}:[0-9]{2}\\.[0-9]{2} [ 0-9][0-9]:[0-9]{2}:[0-9]{2}\\.[0-9]{2}\r$' \
        "$DIR/TIKKO.DAT" && fail "$name: a lap line is not two time texts"
}

check_record() {
    local name=$1 want=$2
    [ "$(grep '^key' "$DIR/rec.txt" 2>/dev/null | tr '\n' ' ')" = "$want" ] ||
        fail "$name: --record did not hold the keys: $(tr '\n' ' ' < "$DIR/rec.txt" 2>/dev/null)"
}

# One run: start at W x H, check the screen with `check` and its arguments, then
# F3, a wait, Space, F5, F10; the lap file must hold two lines and the terminal its modes.
# `extra` adds a resize while the watch runs, or the countdown's tone (S first, and a
# second lap long enough to pass zero) heard as one bell.
run_size() {
    local name=$1 w=$2 h=$3 extra=$4 i before
    shift 4
    start_tikko "$name" "$w" "$h"
    wait_screen "$@" || fail "$name: the screen at ${w} x ${h} was not shown as expected"
    before=$(capture)
    [ "$extra" = bell ] && TM send-keys -t tk s
    TM send-keys -t tk F3
    if [ "$1" = lcd_shown ]; then
        await_redraw "$name" "$before"
    else
        sleep 0.3
    fi
    if [ "$extra" = resize ]; then
        TM resize-window -t tk -x 170 -y 30
        wait_screen text_shown 45 2 || fail "$name: no text rendition after resizing to 170 x 30"
        TM resize-window -t tk -x 100 -y 20
        wait_screen size_message || fail "$name: no size message after resizing to 100 x 20"
        TM resize-window -t tk -x "$w" -y "$h"
        wait_screen "$@" || fail "$name: the screen did not come back after resizing"
    fi
    sleep 0.2
    TM send-keys -t tk Space
    sleep 0.2
    if [ "$extra" = bell ]; then
        for ((i = 0; i < 200; i++)); do
            [ "$(bells "$DIR/output")" -gt 0 ] && break
            sleep 0.05
        done
        sleep 0.3
        local n
        n=$(bells "$DIR/output")
        [ "$n" -eq 1 ] || fail "$name: $n bells for the countdown passing zero, not 1"
    fi
    TM send-keys -t tk F5
    TM send-keys -t tk F10
    await_end "$name" F10

    local want="key F3 key Space key F5 key F10 "
    [ "$extra" = bell ] && want="key s $want"
    check_record "$name" "$want"
    check_laps "$name" 2
    TM kill-server >/dev/null 2>&1
    echo "$name: done"
}

# Ctrl-C or SIGTERM while the watch runs: the end of F10, the running lap split first.
run_stop() {
    local name=$1 how=$2 before pid
    start_tikko "$name" 170 30
    wait_screen text_shown 45 2 || fail "$name: the screen was not shown"
    before=$(capture)
    TM send-keys -t tk F3
    await_redraw "$name" "$before"
    if [ "$how" = ctrl-c ]; then
        TM send-keys -t tk C-c
    else
        pid=$(cat "$DIR/tikko.pid" 2>/dev/null)
        if [ -n "$pid" ]; then kill -TERM "$pid"; else fail "$name: no program to signal"; fi
    fi
    await_end "$name" "$how"
    check_record "$name" "key F3 "
    check_laps "$name" 1
    TM kill-server >/dev/null 2>&1
    echo "$name: done"
}

mouse_flags() { TM display -p -t tk '#{mouse_standard_flag}#{mouse_sgr_flag}' 2>/dev/null; }

# Waits until the lap file holds `want` lines.
await_laps() {
    local i
    for ((i = 0; i < 200; i++)); do
        [ "$(wc -l < "$DIR/TIKKO.DAT" 2>/dev/null)" = "$1" ] && return 0
        sleep 0.05
    done
    return 1
}

# The mouse: the program asks for presses in the SGR encoding while it runs and for none
# after. A press and release on the "Split" box (at its cell for the size, sent as the raw
# bytes a terminal sends) splits; the same between two boxes does nothing.
run_mouse() {
    local name=$1 w=$2 h=$3 split=$4 gap=$5 gapx=$6 row=$7 before
    shift 7
    start_tikko "$name" "$w" "$h"
    wait_screen "$@" || fail "$name: the screen was not shown"
    [ "$(mouse_flags)" = 11 ] || fail "$name: mouse reporting is $(mouse_flags), not on in SGR"
    before=$(capture)
    TM send-keys -t tk F3
    await_redraw "$name" "$before"
    TM send-keys -t tk -l $'\e[<0;'"$split;$row"$'M\e[<0;'"$split;$row"'m'
    await_laps 1 || fail "$name: a press and release on Split did not split"
    TM send-keys -t tk -l $'\e[<0;'"$gap;$row"$'M\e[<0;'"$gap;$row"'m'
    TM send-keys -t tk F10
    await_end "$name" F10
    [ "$(mouse_flags)" = 00 ] || fail "$name: mouse reporting still $(mouse_flags) after the end"
    check_laps "$name" 2
    check_record "$name" "key F3 key F10 "
    [ "$(grep '^click' "$DIR/rec.txt" | tr '\n' ' ')" = "click 240 192 click $gapx 192 " ] ||
        fail "$name: --record did not hold the clicks: $(tr '\n' ' ' < "$DIR/rec.txt")"
    TM kill-server >/dev/null 2>&1
    echo "$name: done"
}

# A crash puts the terminal back too: the mouse modes with the rest.
run_crash() {
    local name=$1 pid i
    start_tikko "$name" 170 30
    wait_screen text_shown 45 2 || fail "$name: the screen was not shown"
    [ "$(mouse_flags)" = 11 ] || fail "$name: mouse reporting is $(mouse_flags), not on in SGR"
    pid=$(cat "$DIR/tikko.pid" 2>/dev/null)
    if [ -n "$pid" ]; then kill -SEGV "$pid"; else fail "$name: no program to signal"; fi
    for ((i = 0; i < 200; i++)); do
        [ -s "$DIR/exit" ] && break
        sleep 0.05
    done
    [ -s "$DIR/exit" ] || fail "$name: the program did not end after SIGSEGV"
    wait_screen came_back || fail "$name: the shell's screen did not come back"
    [ "$(mouse_flags)" = 00 ] || fail "$name: mouse reporting still $(mouse_flags) after the crash"
    TM kill-server >/dev/null 2>&1
    echo "$name: done"
}

run_size full 330 55 resize lcd_shown 320 50 5 2
# From 160 x 25 to below 320 x 50 the text rendition, centred; half size only when chosen.
run_size text 170 30 none text_shown 45 2
GRAPHICS=braille run_size half 170 30 bell lcd_shown 160 25 5 2
run_size small 100 20 none size_message
run_stop ctrl-c ctrl-c
run_stop sigterm sigterm
# Split (x 240, y 192) and the gap after F4 (x 269 to 274): full size 2 x 4 pixels a cell
# from column 5, row 2; half size 4 x 8. A cell stands for its top left pixel; cells are
# 1-based in the reports.
run_mouse mouse-full 330 55 126 141 270 51 lcd_shown 320 50 5 2
GRAPHICS=braille run_mouse mouse-half 170 30 66 74 272 27 lcd_shown 160 25 5 2
run_crash crash

if [ $FAILS -ne 0 ]; then
    echo "$FAILS failed"
    exit 1
fi
echo "terminal tmux test passed"
