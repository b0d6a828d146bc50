#!/usr/bin/env bash
# Two Tikkos on one lap file: the second to start refuses before it draws anything, with a
# message and exit status 4, whichever front end it uses; the first keeps the file, also
# across the rename of a new series to NAME.bak; a killed Tikko leaves the file free; an
# export only reads and runs beside a Tikko.
# usage: fault_lock_test.sh path/to/tikko SOURCE_DIR
set -u
TIKKO=$(realpath "$1")
SRC=$(realpath "$2")
. "$SRC/tests/fault_lib.sh"

IN_USE="tikko: L.DAT is in use by another Tikko"
# The first Tikko: a split, a picture as the sign that it runs, then a long wait.
printf 'key F3\nwait 1\nkey Space\nsnap mark.pbm\nwait 86000\n' > "$WORK/held.txt"
# The second: a picture first, so that anything it drew would show.
printf 'snap second.pbm\nkey F3\nwait 1\nkey Space\nkey F10\n' > "$WORK/second.txt"

# Starts the first Tikko in DIR on L.DAT and waits until it runs; PID is its.
start_first() {
    local dir=$1 script=${2:-$WORK/held.txt}
    rm -f "$dir/mark.pbm"
    (cd "$dir" && exec "$TIKKO" --script "$script" L.DAT </dev/null >first.out 2>first.err) &
    PID=$!
    await_file "$dir/mark.pbm" || fail "$dir: the first Tikko did not start"
}

# Runs the second Tikko in DIR with ARGS before the lap file; sets RC and ERR.
run_second() {
    local dir=$1
    shift
    RC=0
    (cd "$dir" && timeout -k 5 60 "$TIKKO" "$@" L.DAT </dev/null >second.out 2>second.err) || RC=$?
    ERR=$(cat "$dir/second.err")
}

D=$WORK/headless
mkdir -p "$D"
start_first "$D"
cp "$D/L.DAT" "$D/during.dat"
run_second "$D" --script "$WORK/second.txt"
if [ "$RC" = 4 ] && [ "$ERR" = "$IN_USE" ] && [ ! -s "$D/second.out" ] &&
   [ ! -e "$D/second.pbm" ] && cmp -s "$D/L.DAT" "$D/during.dat"; then
    pass "a second Tikko (script) refuses: exit 4, the message, nothing drawn, the file untouched"
else
    fail "a second Tikko (script): exit $RC, stderr: $ERR"
fi
# The window's lack of a display would end it with status 1: the lock comes first.
run_second "$D" --window
if [ "$RC" = 4 ] && [ "$ERR" = "$IN_USE" ]; then
    pass "a second Tikko (window) refuses before a window is looked for"
else
    fail "a second Tikko (window): exit $RC, stderr: $ERR"
fi
# Only reading: an export runs beside the Tikko that holds the file.
RC=0
(cd "$D" && "$TIKKO" --export csv L.DAT >export.csv 2>export.err) || RC=$?
if [ "$RC" = 0 ] && [ "$(wc -l < "$D/export.csv")" = 2 ] && [ ! -s "$D/export.err" ]; then
    pass "an export reads the lap file while a Tikko holds it"
else
    fail "an export beside a running Tikko: exit $RC, $(cat "$D/export.err")"
fi
kill -TERM "$PID"
await_exit "$PID"
[ "$RC" = 0 ] && check_laps "$D/L.DAT" --fresh --lines 2 ||
    fail "the first Tikko: exit $RC, the file is not its two laps"
# Once the first has ended, the file is free.
run_second "$D" --script "$WORK/second.txt"
if [ "$RC" = 0 ] && check_laps "$D/L.DAT" --fresh --lines 4; then
    pass "after the first Tikko ended, the next one runs and continues the series"
else
    fail "after the first ended: exit $RC, stderr: $ERR"
fi

# A new series renames the old file to L.DAT.bak: the lock must stay on L.DAT.
D=$WORK/newseries
mkdir -p "$D"
lap_lines 3 > "$D/L.DAT"
cp "$D/L.DAT" "$D/old.dat"
printf 'key F6\nkey F3\nwait 1\nkey Space\nsnap mark.pbm\nwait 86000\n' > "$D/held.txt"
start_first "$D" "$D/held.txt"
run_second "$D" --script "$WORK/second.txt"
if [ "$RC" = 4 ] && [ "$ERR" = "$IN_USE" ] && [ ! -e "$D/second.pbm" ]; then
    pass "after a new series began (old file renamed to L.DAT.bak) a second Tikko still refuses"
else
    fail "after a new series: exit $RC, stderr: $ERR"
fi
kill -TERM "$PID"
await_exit "$PID"
if [ "$RC" = 0 ] && check_laps "$D/L.DAT" --fresh --lines 2 && cmp -s "$D/L.DAT.bak" "$D/old.dat"; then
    pass "the new series alone in L.DAT, the old one in L.DAT.bak"
else
    fail "new series: exit $RC, stderr: $(cat "$D/first.err")"
fi

# kill -9: the system drops the lock with the process.
D=$WORK/killed
mkdir -p "$D"
start_first "$D"
kill -9 "$PID"
wait "$PID" 2>/dev/null
run_second "$D" --script "$WORK/second.txt"
if [ "$RC" = 0 ] && [ -z "$ERR" ] && check_laps "$D/L.DAT" --fresh --lines 3; then
    pass "a Tikko killed with -9 leaves the file free: the next one runs and continues"
else
    fail "after kill -9: exit $RC, stderr: $ERR"
fi

# A dangling symlink: the first Tikko makes the file it leads to and locks it, so that a
# second is refused by the link and by the file; the file, still empty, goes at the end.
D=$WORK/dangling
mkdir -p "$D/data"
ln -s data/new.dat "$D/L.DAT"
printf 'snap mark.pbm\nwait 86000\n' > "$D/idle.txt"
start_first "$D" "$D/idle.txt"
run_second "$D" --script "$WORK/second.txt"
brc=$RC berr=$ERR
RC=0
(cd "$D" && timeout -k 5 60 "$TIKKO" --script "$WORK/second.txt" data/new.dat </dev/null \
    >second.out 2>second.err) || RC=$?
if [ "$brc" = 4 ] && [ "$berr" = "$IN_USE" ] && [ "$RC" = 4 ] &&
   [ "$(cat "$D/second.err")" = "tikko: data/new.dat is in use by another Tikko" ]; then
    pass "a dangling symlink: its file made and locked, a second Tikko refused by either name"
else
    fail "a dangling symlink: by the link exit $brc ($berr), by the file exit $RC ($(cat "$D/second.err"))"
fi
kill -TERM "$PID"
await_exit "$PID"
if [ "$RC" = 0 ] && [ -L "$D/L.DAT" ] && [ ! -e "$D/data/new.dat" ]; then
    pass "a dangling symlink: the empty file it led to gone at the end, the link as it was"
else
    fail "a dangling symlink at the end: exit $RC, $(ls -la "$D" "$D/data")"
fi

# The lap file renamed away under a running Tikko, and a second one started on the name:
# it makes a new L.DAT and holds it; the first never writes there.
D=$WORK/renamed
mkdir -p "$D"
start_first "$D"
mv "$D/L.DAT" "$D/moved.dat"
cp "$D/moved.dat" "$D/moved.before"
rm -f "$D/mark.pbm"
(cd "$D" && exec "$TIKKO" --script "$WORK/held.txt" L.DAT </dev/null >b.out 2>b.err) &
B=$!
await_file "$D/mark.pbm" || fail "renamed: the second Tikko did not start"
kill -TERM "$PID"   # the first's final split
await_exit "$PID"
arc=$RC
kill -TERM "$B"
await_exit "$B"
brc=$RC
want="tikko: L.DAT was renamed or replaced while the watch ran, and another Tikko holds the file there now"
if [ "$arc" = 3 ] && [ "$(head -n 2 "$D/first.err")" = "$want"$'\ntikko: could not save 1 lap to L.DAT:' ] &&
   [ "$brc" = 0 ] && check_laps "$D/L.DAT" --fresh --lines 2 && cmp -s "$D/moved.dat" "$D/moved.before"; then
    pass "renamed under the first Tikko: the second's 2 laps alone in L.DAT, the first's final lap reported (exit 3), the renamed file untouched"
else
    fail "renamed: first exit $arc ($(cat "$D/first.err")), second exit $brc, L.DAT: $(cat "$D/L.DAT")"
fi

# Replaced by an editor's save (a new file renamed over it): the Tikko neither writes into
# the new file nor keeps others out of it.
D=$WORK/replaced
mkdir -p "$D"
start_first "$D"
{ cat "$D/L.DAT"; lap_lines 1; } > "$D/edited.tmp"
mv "$D/edited.tmp" "$D/L.DAT"
cp "$D/L.DAT" "$D/edited.dat"
kill -TERM "$PID"
await_exit "$PID"
want="tikko: L.DAT was renamed or replaced while the watch ran, and the file there now holds laps the watch did not write"
if [ "$RC" = 3 ] && [ "$(head -n 1 "$D/first.err")" = "$want" ] && cmp -s "$D/L.DAT" "$D/edited.dat"; then
    pass "replaced under the Tikko: the new file untouched, the final lap reported (exit 3)"
else
    fail "replaced: exit $RC ($(cat "$D/first.err"))"
fi

# Started at the same moment, again and again: one runs, the other refuses; never both.
D=$WORK/together
mkdir -p "$D"
printf 'key F3\nwait 1\nkey Space\nwait 86000\n' > "$D/held.txt"
for round in 1 2 3 4 5; do
    rm -f "$D/L.DAT"
    (cd "$D" && exec "$TIKKO" --script held.txt L.DAT </dev/null >a.out 2>a.err) &
    A=$!
    (cd "$D" && exec "$TIKKO" --script held.txt L.DAT </dev/null >b.out 2>b.err) &
    B=$!
    # The one that refuses ends at once; the other waits for SIGTERM.
    ended=
    for ((i = 0; i < 400; i++)); do
        kill -0 "$A" 2>/dev/null || ended=A
        kill -0 "$B" 2>/dev/null || ended=${ended:-B}
        [ -n "$ended" ] && break
        sleep 0.05
    done
    if [ "$ended" = A ]; then loser=$A; winner=$B; lerr=a.err; else loser=$B; winner=$A; lerr=b.err; fi
    await_exit "$loser"
    lrc=$RC
    kill -0 "$winner" 2>/dev/null && still=yes || still=no
    kill -TERM "$winner" 2>/dev/null
    await_exit "$winner"
    if [ -n "$ended" ] && [ "$lrc" = 4 ] && [ "$(cat "$D/$lerr")" = "$IN_USE" ] && [ "$still" = yes ] &&
       [ "$RC" = 0 ] && check_laps "$D/L.DAT" --fresh --lines 2; then
        pass "round $round: two started together, one refused, the other's two laps alone in the file"
    else
        fail "round $round: the refused one ended with $lrc ($(cat "$D/$lerr")), the other went on: $still, then $RC"
    fi
done

# In a terminal: the refusal comes before the screen is taken.
if ! command -v tmux >/dev/null 2>&1; then
    skip "a second Tikko in a terminal: tmux is not installed"
    finish
fi
export LC_ALL=C.UTF-8
SOCK="tikko-lock-$$"
tmux_cleanup() {
    tmux -L "$SOCK" kill-server >/dev/null 2>&1
    cleanup
}
trap tmux_cleanup EXIT
D=$WORK/terminal
mkdir -p "$D"
start_first "$D"
tmux -u -L "$SOCK" -f /dev/null new-session -d -x 170 -y 30 -s tk \
    "cd '$D' && LANG=C.UTF-8 '$TIKKO' L.DAT; echo EXIT=\$? > exit; sleep 60"
for ((i = 0; i < 400; i++)); do
    [ -s "$D/exit" ] && break
    sleep 0.05
done
screen=$(tmux -u -L "$SOCK" capture-pane -p -t tk 2>/dev/null)
if [ "$(cat "$D/exit" 2>/dev/null)" = EXIT=4 ] && [[ $screen == *"$IN_USE"* ]] &&
   [[ $screen != *[⠀-⣿]* ]]; then
    pass "a second Tikko in a terminal: the message and exit 4, no picture ever drawn"
else
    fail "a second Tikko in a terminal: $(cat "$D/exit" 2>/dev/null), screen: $screen"
fi
kill -TERM "$PID"
await_exit "$PID"

finish
