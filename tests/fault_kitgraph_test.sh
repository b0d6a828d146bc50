#!/usr/bin/env bash
# "KITGRAPH" when the screen cannot be opened (the terminal front end without a terminal):
# a missing program, a program that fails, and names with shell characters, which must run
# the program of exactly that name and nothing else. Each time the program ends with
# "Fatal error: Program is for palmtop only." and exit code 1, at once.
# usage: fault_kitgraph_test.sh path/to/tikko SOURCE_DIR
set -u
TIKKO=$(realpath "$1")
SRC=$(realpath "$2")
. "$SRC/tests/fault_lib.sh"

WANT="tikko: standard output is not a terminal (use --window, --script FILE or --export FORMAT)
Fatal error: Program is for palmtop only."
mkdir -p "$WORK/bin"
# A program that notes each run in ran.txt of the directory it is run in, then fails.
printf '#!/bin/sh\necho "ran $0" >> ran.txt\nexit 1\n' > "$WORK/bin/failing"
chmod +x "$WORK/bin/failing"
for name in 'kit;graph' 'kit $(touch pwned)' 'kit`touch pwned`' 'kit|touch pwned'; do
    cp "$WORK/bin/failing" "$WORK/bin/$name"
done

# Runs the terminal front end with no terminal and KITGRAPH set to $1, in a fresh
# directory; the program's own PATH finds $WORK/bin.
N=0
run_kitgraph() {
    N=$((N + 1))
    D=$WORK/case$N
    mkdir -p "$D"
    RC=0
    (cd "$D" && KITGRAPH=$1 PATH="$WORK/bin:$PATH" timeout -k 5 30 "$TIKKO" --tty LAPS \
        </dev/null >out.txt 2>err.txt) || RC=$?
    ERR=$(cat "$D/err.txt")
    RAN=$(cat "$D/ran.txt" 2>/dev/null)
}
ends_as_it_must() { [ "$RC" = 1 ] && [ "$ERR" = "$WANT" ] && [ ! -s "$D/out.txt" ]; }
nothing_else() { [ -z "$(cd "$D" && ls -A | grep -Ev '^(out|err|ran)\.txt$')" ]; }

run_kitgraph ""
if ends_as_it_must && [ -z "$RAN" ] && nothing_else; then
    pass "KITGRAPH empty: nothing run, exit 1 with the message"
else
    fail "KITGRAPH empty: exit $RC, stderr: $ERR"
fi

run_kitgraph "$WORK/no/such/program"
if ends_as_it_must && nothing_else; then
    pass "KITGRAPH names a missing program: exit 1 with the message"
else
    fail "KITGRAPH missing program: exit $RC, stderr: $ERR"
fi

run_kitgraph failing
if ends_as_it_must && [ "$RAN" = "ran $WORK/bin/failing" ] && nothing_else; then
    pass "KITGRAPH names a program that fails: run once, then exit 1 with the message"
else
    fail "KITGRAPH failing program: exit $RC, stderr: $ERR, runs: $RAN"
fi

for name in 'kit;graph' 'kit $(touch pwned)' 'kit`touch pwned`' 'kit|touch pwned'; do
    run_kitgraph "$name"
    if ends_as_it_must && [ "$RAN" = "ran $WORK/bin/$name" ] && nothing_else; then
        pass "KITGRAPH=\"$name\": that program alone runs, once"
    else
        fail "KITGRAPH=\"$name\": exit $RC, stderr: $ERR, runs: $RAN, files: $(ls -A "$D")"
    fi
done

for cmd in 'touch pwned' 'failing; touch pwned' '$(touch pwned)' 'failing && touch pwned' \
           '>pwned' 'failing|touch pwned'; do
    run_kitgraph "$cmd"
    if ends_as_it_must && [ -z "$RAN" ] && nothing_else; then
        pass "KITGRAPH=\"$cmd\": no such program, nothing run"
    else
        fail "KITGRAPH=\"$cmd\": exit $RC, stderr: $ERR, runs: $RAN, files: $(ls -A "$D")"
    fi
done

# SIGCHLD ignored: the system reaps the program itself and waiting for it fails at once
# once it is gone; that must end the wait, not spin.
N=$((N + 1))
D=$WORK/case$N
mkdir -p "$D"
RC=0
(cd "$D" && KITGRAPH=failing PATH="$WORK/bin:$PATH" timeout -k 5 30 python3 -c \
    'import os, signal, sys; signal.signal(signal.SIGCHLD, signal.SIG_IGN); os.execv(sys.argv[1], sys.argv[1:])' \
    "$TIKKO" --tty LAPS </dev/null >out.txt 2>err.txt) || RC=$?
ERR=$(cat "$D/err.txt")
RAN=$(cat "$D/ran.txt" 2>/dev/null)
if ends_as_it_must && [ "$RAN" = "ran $WORK/bin/failing" ]; then
    pass "KITGRAPH with SIGCHLD ignored: run once, then exit 1 at once"
else
    fail "KITGRAPH with SIGCHLD ignored: exit $RC, stderr: $ERR, runs: $RAN"
fi

# A program that never ends: the signals that end Tikko still end it.
printf '#!/bin/sh\necho $$ > hanging.pid\nexec sleep 600\n' > "$WORK/bin/hanging"
chmod +x "$WORK/bin/hanging"
for sig in TERM INT HUP; do
    N=$((N + 1))
    D=$WORK/case$N
    mkdir -p "$D"
    (cd "$D" && KITGRAPH=hanging PATH="$WORK/bin:$PATH" exec "$TIKKO" --tty LAPS </dev/null \
        >out.txt 2>err.txt) &
    PID=$!
    if ! await_file "$D/hanging.pid"; then
        fail "KITGRAPH that never ends: the program was not run"
        kill -9 "$PID"
        continue
    fi
    kill -"$sig" "$PID"
    await_exit "$PID"
    ERR=$(cat "$D/err.txt")
    kill "$(cat "$D/hanging.pid")" 2>/dev/null
    if ends_as_it_must; then
        pass "KITGRAPH that never ends, SIG$sig to Tikko: it ends, exit 1 with the message"
    else
        fail "KITGRAPH that never ends, SIG$sig: exit $RC, stderr: $ERR"
    fi
done

# With a screen the program is never run.
D=$WORK/screen
mkdir -p "$D"
printf 'key F10\n' > "$D/s.txt"
RC=0
(cd "$D" && KITGRAPH=failing PATH="$WORK/bin:$PATH" timeout 30 "$TIKKO" --script s.txt LAPS \
    </dev/null >out.txt 2>err.txt) || RC=$?
if [ "$RC" = 0 ] && [ ! -e "$D/ran.txt" ] && [ ! -s "$D/err.txt" ]; then
    pass "with a screen KITGRAPH is not run"
else
    fail "with a screen: exit $RC, stderr: $(cat "$D/err.txt"), runs: $(cat "$D/ran.txt" 2>/dev/null)"
fi

finish
