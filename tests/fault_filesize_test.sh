#!/usr/bin/env bash
# A file-size limit (ulimit -f) smaller than what Tikko writes: the write fails with
# EFBIG instead of the program being killed by SIGXFSZ. Laps that cannot be written are
# kept and reported (exit 3), a picture or a record that cannot be written is reported
# (exit 5), and the run goes on.
# usage: fault_filesize_test.sh path/to/tikko SOURCE_DIR
set -u
TIKKO=$(realpath "$1")
SRC=$(realpath "$2")
. "$SRC/tests/fault_lib.sh"

# Runs the script in DIR under a file-size limit of BLOCKS (of 1024 bytes, as bash counts
# them); sets RC, OUT and ERR like run_script.
run_limited() {
    local dir=$1 blocks=$2 script=$3
    shift 3
    RC=0
    (cd "$dir" && ulimit -f "$blocks" && exec timeout -k 5 60 "$TIKKO" --script "$script" "$@" \
        </dev/null >"$dir/out.txt" 2>"$dir/err.txt") || RC=$?
    OUT=$(cat "$dir/out.txt")
    ERR=$(cat "$dir/err.txt")
}

# --- the lap file at the limit: its series continues, the new laps cannot be written ---
D=$WORK/laps
mkdir -p "$D"
lap_lines 200 > "$D/L.DAT"      # 5000 bytes, over a limit of 4 KB
cp "$D/L.DAT" "$D/before.dat"
printf 'key F3\nwait 1\nkey Space\nsnap mark.png\nkey F10\n' > "$D/s.txt"
run_limited "$D" 4 s.txt L.DAT
first=$(printf '%s\n' "$ERR" | head -n 1)
lines=$(printf '%s\n' "$ERR" | grep -c ':..\...$')
if [ "$RC" = 3 ] && [ "$first" = "tikko: could not save 2 laps to L.DAT: File too large" ] && [ "$lines" = 2 ] &&
   cmp -s "$D/L.DAT" "$D/before.dat" && [ -s "$D/mark.png" ]; then
    pass "lap file over the limit: exit 3, the 2 laps on standard error, the file unchanged, the run went on"
else
    fail "lap file over the limit: exit $RC (153 is SIGXFSZ), stderr: $ERR"
fi

# --- a picture over the limit: reported, the run goes on, the laps saved --------------
D=$WORK/snap
mkdir -p "$D"
# A PBM of the screen is 16,011 bytes, over a limit of 8 KB; the lap file stays far below.
printf 'key F3\nwait 1\nkey Space\nsnap big.pbm\nwait 1\nkey Space\nsnap small.png\nkey F10\n' \
    > "$D/s.txt"
run_limited "$D" 8 s.txt L.DAT
if [ "$RC" = 5 ] && [ "$ERR" = "tikko: cannot write big.pbm: File too large" ] &&
   [ ! -e "$D/big.pbm" ] && [ -s "$D/small.png" ] && check_laps "$D/L.DAT" --fresh --lines 3; then
    pass "a picture over the limit: exit 5, the reason, no part of it left, the later picture and the 3 laps written"
else
    fail "a picture over the limit: exit $RC, stderr: $ERR"
fi

# --- the record over the limit --------------------------------------------------------
D=$WORK/record
mkdir -p "$D"
{
    printf 'key F3\nwait 1\nkey Space\n'
    for ((i = 0; i < 300; i++)); do printf 'key S\n'; done   # 1,864 bytes, over 1 KB
    printf 'key F10\n'
} > "$D/s.txt"
run_limited "$D" 1 s.txt --record rec.txt L.DAT
if [ "$RC" = 5 ] && [ "$ERR" = "tikko: cannot write rec.txt: File too large" ] &&
   check_laps "$D/L.DAT" --fresh --lines 2; then
    pass "a record over the limit: exit 5, the reason, the 2 laps written"
else
    fail "a record over the limit: exit $RC, stderr: $ERR"
fi

# --- the export to a file over the limit ----------------------------------------------
D=$WORK/export
mkdir -p "$D"
lap_lines 200 > "$D/L.DAT"
RC=0
(cd "$D" && ulimit -f 4 && exec "$TIKKO" --export csv L.DAT >out.csv 2>err.txt) || RC=$?
ERR=$(cat "$D/err.txt")
if [ "$RC" = 1 ] && [ "$ERR" = "tikko: cannot write standard output: File too large" ]; then
    pass "an export over the limit: exit 1 with the reason"
else
    fail "an export over the limit: exit $RC (153 is SIGXFSZ), stderr: $ERR"
fi

finish
