#!/usr/bin/env bash
# The system setup file empty, short, with format numbers out of range, or not a file at
# all: the program starts, takes the bytes there are, shows the default rows for numbers
# the tables lack, never writes the file, and says nothing. Compared on the top line
# (rows 0 to 9) against runs with well-formed files.
# usage: fault_setup_test.sh path/to/tikko SOURCE_DIR
set -u
TIKKO=$(realpath "$1")
SRC=$(realpath "$2")
. "$SRC/tests/fault_lib.sh"

printf 'clock 2024-03-05 09:05:07.00\nsnap top.pbm\nkey F10\n' > "$WORK/s.txt"

# Runs in $WORK/NAME with drive C there; MAKE creates _DAT/SETUP.ENV (or does not).
run_setup() {
    local name=$1 make=$2
    local d=$WORK/$name
    mkdir -p "$d/_DAT"
    (cd "$d/_DAT" && eval "$make")
    [ -f "$d/_DAT/SETUP.ENV" ] && cp "$d/_DAT/SETUP.ENV" "$d/before.env"
    RC=0
    (cd "$d" && TIKKO_DRIVE_C=$d timeout -k 5 30 "$TIKKO" --script "$WORK/s.txt" LAPS \
        </dev/null >out.txt 2>err.txt) || RC=$?
    if [ "$RC" != 0 ] || [ -s "$d/err.txt" ] || [ -s "$d/out.txt" ]; then
        fail "$name: exit $RC, stderr: $(cat "$d/err.txt")"
        return 1
    fi
    if [ -f "$d/before.env" ] && ! cmp -s "$d/before.env" "$d/_DAT/SETUP.ENV"; then
        fail "$name: the setup file was changed"
        return 1
    fi
}

# The top line of run A against run B: 640 x 10 pixels, 800 bytes after the PBM header.
top_line() { tail -c $((80 * 200)) "$WORK/$1/top.pbm" | head -c 800 | od -An -tx1; }
same_top() { [ "$(top_line "$1")" = "$(top_line "$2")" ]; }

# Setup bytes: 12 of padding, then date format, filler, time format.
setup() { printf '%012d' 0; printf "$1"; }

run_setup missing ':'
run_setup full-3-1 "setup '\\x03\\x00\\x01' > SETUP.ENV"
run_setup full-5-1 "setup '\\x05\\x00\\x01' > SETUP.ENV"
run_setup full-5-2 "setup '\\x05\\x00\\x02' > SETUP.ENV"
run_setup full-3-2 "setup '\\x03\\x00\\x02' > SETUP.ENV"
run_setup full-10-9 "setup '\\x0a\\x00\\x09' > SETUP.ENV"
# The references differ where their formats do.
same_top missing full-3-1 || fail "no setup file does not show date 3 and time 1"
for ref in full-5-1 full-5-2 full-3-2 full-10-9; do
    same_top missing "$ref" && fail "$ref: the formats of the setup file do not show"
done

check() {
    local name=$1 make=$2 like=$3 what=$4
    run_setup "$name" "$make" || return
    if same_top "$name" "$like"; then pass "$what"; else fail "$name: the top line is not as with $like"; fi
}

check empty ': > SETUP.ENV' missing "an empty setup file: the default formats"
check short-12 "setup '' > SETUP.ENV" missing "12 bytes: no format bytes, the default formats"
check short-13 "setup '\\x05' > SETUP.ENV" full-5-1 "13 bytes: its date format, the default time format"
check short-14 "setup '\\x05\\xff' > SETUP.ENV" full-5-1 "14 bytes: its date format, the filler unused, the default time format"
check long "{ setup '\\x05\\x00\\x02'; head -c 1000000 /dev/urandom; } > SETUP.ENV" full-5-2 "a 1 MB setup file: only bytes 12 to 14 count"
check out-11-10 "setup '\\x0b\\x00\\x0a' > SETUP.ENV" missing "format numbers 11 and 10, one past the tables: the default rows"
check out-255-255 "setup '\\xff\\xff\\xff' > SETUP.ENV" missing "format numbers 255: the default rows"
check out-date "setup '\\xc8\\x00\\x02' > SETUP.ENV" full-3-2 "date format 200 with time format 2: the default date, time 2"
check out-time "setup '\\x05\\x00\\x4d' > SETUP.ENV" full-5-1 "date format 5 with time format 77: date 5, the default time"
check directory 'mkdir SETUP.ENV' missing "the setup file a directory: the default formats"
check fifo 'mkfifo SETUP.ENV' missing "the setup file a FIFO: no hang, the default formats"
check symlink 'ln -s nowhere SETUP.ENV' missing "the setup file a dangling symlink: the default formats"

finish
