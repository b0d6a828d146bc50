#!/usr/bin/env bash
# kill -9 at random moments while a script records thousands of splits: every line the
# file holds afterwards is a whole 25-byte line, the laps form one series (each total the
# previous total plus the lap), and the next run restores them and goes on with them.
# usage: fault_kill9_test.sh path/to/tikko SOURCE_DIR [RUNS]
set -u
TIKKO=$(realpath "$1")
SRC=$(realpath "$2")
RUNS=${3:-8}
. "$SRC/tests/fault_lib.sh"

SPLITS=5000
{
    echo "key F3"
    for ((k = 0; k < SPLITS; k++)); do printf 'key Space\nwait 0.01\n'; done
    echo "key F10"
} > "$WORK/splits.txt"
printf 'key F3\nwait 1\nkey Space\nkey F10\n' > "$WORK/more.txt"

# A whole run first, for how long the splits take here.
D=$WORK/whole
mkdir -p "$D"
start=$(date +%s%N)
run_script "$D" "$WORK/splits.txt" L.DAT
ms=$(( ($(date +%s%N) - start) / 1000000 ))
if [ "$RC" = 0 ] && check_laps "$D/L.DAT" --fresh --lines $((SPLITS + 1)); then
    pass "an unbroken run: $((SPLITS + 1)) laps in $ms ms"
else
    fail "an unbroken run: exit $RC, $ERR"
fi

# Then runs killed anywhere from a tenth of a second in to nine tenths of the unbroken
# run's time, while the splits are still being recorded.
for ((r = 1; r <= RUNS; r++)); do
    D=$WORK/run$r
    mkdir -p "$D"
    at=$(( 100 + (RANDOM * 32768 + RANDOM) % (ms * 9 / 10 > 150 ? ms * 9 / 10 - 100 : 50) ))
    start_script "$D" "$WORK/splits.txt" L.DAT
    sleep "$(printf '0.%03d' $((at % 1000)))"
    [ $((at / 1000)) -gt 0 ] && sleep $((at / 1000))
    kill -9 "$PID" 2>/dev/null
    wait "$PID" 2>/dev/null
    lines=$(( $(stat -c %s "$D/L.DAT" 2>/dev/null || echo 0) / 25 ))
    if [ -e "$D/L.DAT" ] && ! check_laps "$D/L.DAT" --fresh; then
        fail "killed after $at ms: the lap file is damaged"
        continue
    fi
    # The next run restores the laps and adds two to the same series.
    run_script "$D" "$WORK/more.txt" L.DAT
    if [ "$RC" = 0 ] && check_laps "$D/L.DAT" --fresh --lines $((lines + 2)); then
        pass "killed after $at ms with $lines laps written: whole lines, one series, restored and continued"
    else
        fail "killed after $at ms with $lines laps: the next run gave exit $RC, $ERR"
    fi
done

finish
