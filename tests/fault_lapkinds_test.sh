#!/usr/bin/env bash
# The lap file is a directory, a FIFO, a dangling symlink, or a file the user cannot read:
# no crash, no hang, nothing on the screen that a missing lap file would not show but the
# sign that laps are not saved; laps that cannot be written end the program with exit
# code 3 and the laps on standard error.
# usage: fault_lapkinds_test.sh path/to/tikko SOURCE_DIR
set -u
TIKKO=$(realpath "$1")
SRC=$(realpath "$2")
. "$SRC/tests/fault_lib.sh"

SCRIPT='snap start.pbm
key F7
snap history.pbm
key Up
key F9
key Esc
key F3
wait 1
key Space
wait 2
snap running.pbm
key F10
'
# What standard error holds at the end: the two laps, after the system's reason.
unsaved() { printf 'tikko: could not save 2 laps to LAPS: %s\n 0:00:01.00  0:00:01.00\n 0:00:02.00  0:00:03.00' "$1"; }

# Runs the script in $WORK/NAME with the lap file LAPS, after SETUP has made it;
# `as` runs the program as another user when given.
run_case() {
    local name=$1 setup=$2 as=${3:-}
    local d=$WORK/$name
    mkdir -p "$d"
    chmod 777 "$d"
    printf '%s' "$SCRIPT" > "$d/s.txt"
    (cd "$d" && eval "$setup")
    RC=0
    (cd "$d" && timeout -k 5 60 $as "$TIKKO" --script s.txt LAPS </dev/null >out.txt 2>err.txt) ||
        RC=$?
    ERR=$(cat "$d/err.txt")
    OUT=$(cat "$d/out.txt")
}

same_screens() {
    local name=$1 p
    for p in start history running; do
        cmp -s "$WORK/$name/$p.pbm" "$WORK/missing/$p.pbm" ||
            { fail "$name: the $p picture differs from the one without a lap file"; return 1; }
    done
}

# The same, but the running picture, taken after a lap that could not be written, must show
# the "Laps not saved" sign under the label and differ from the reference nowhere else.
same_screens_but_the_sign() {
    local name=$1 p
    for p in start history; do
        cmp -s "$WORK/$name/$p.pbm" "$WORK/missing/$p.pbm" ||
            { fail "$name: the $p picture differs from the one without a lap file"; return 1; }
    done
    python3 - "$WORK/$name/running.pbm" "$WORK/missing/running.pbm" <<'PY' ||
import sys
def bits(path):
    b = open(path, "rb").read()
    return b[-16000:]
a, r = bits(sys.argv[1]), bits(sys.argv[2])
px = lambda s, x, y: s[y * 80 + x // 8] >> (7 - x % 8) & 1
inside = lambda x, y: 130 <= x <= 289 and 158 <= y <= 168
ink = sum(px(a, x, y) for y in range(158, 169) for x in range(130, 290))
other = [(x, y) for y in range(200) for x in range(640) if not inside(x, y) and px(a, x, y) != px(r, x, y)]
sys.exit(0 if ink > 160 * 11 // 2 and not other else 1)
PY
        { fail "$name: the running picture does not show the sign, or differs beside it"; return 1; }
}
# The one tone that comes with the sign, at the first lap that could not be written.
TONE=$'09:05:01.00 sound 3000\n09:05:01.10 nosound'

run_case missing ':'
if [ "$RC" = 0 ] && check_laps "$WORK/missing/LAPS" --fresh --lines 2; then
    pass "no lap file: the reference run"
else
    fail "no lap file: exit $RC, $ERR"
fi

run_case directory 'mkdir LAPS'
if [ "$RC" = 3 ] && [ "$ERR" = "$(unsaved "Is a directory")" ] && [ "$OUT" = "$TONE" ] && same_screens_but_the_sign directory &&
   [ -d "$WORK/directory/LAPS" ] && [ -z "$(ls -A "$WORK/directory/LAPS")" ]; then
    pass "a directory: screens as without a file but the sign, one tone, exit 3 with the laps, the directory untouched"
else
    fail "a directory: exit $RC, stderr: $ERR"
fi

run_case fifo 'mkfifo LAPS'
if [ "$RC" = 3 ] && [ "$ERR" = "$(unsaved "No such device or address")" ] && [ "$OUT" = "$TONE" ] && same_screens_but_the_sign fifo &&
   [ -p "$WORK/fifo/LAPS" ]; then
    pass "a FIFO: no hang, screens as without a file but the sign, one tone, exit 3 with the laps"
else
    fail "a FIFO: exit $RC, stderr: $ERR"
fi

# A FIFO that a writer holds open, with data waiting: still never read.
run_case fifo-open 'mkfifo LAPS; (exec 3<>LAPS; printf " 0:00:01.00  0:00:01.00\r\n" >&3; exec sleep 30) >/dev/null 2>&1 & echo $! > writer.pid'
kill "$(cat "$WORK/fifo-open/writer.pid")" 2>/dev/null
if [ "$RC" = 3 ] && [ "$ERR" = "$(unsaved "Invalid argument")" ] && same_screens_but_the_sign fifo-open; then
    pass "a FIFO held open with a lap waiting in it: not read, no hang, the sign, exit 3"
else
    fail "a FIFO held open: exit $RC, stderr: $ERR"
fi

run_case dangling 'ln -s target.dat LAPS'
if [ "$RC" = 0 ] && [ -z "$ERR" ] && same_screens dangling && [ -L "$WORK/dangling/LAPS" ] &&
   check_laps "$WORK/dangling/target.dat" --fresh --lines 2; then
    pass "a dangling symlink: screens as without a file, the laps go to its target"
else
    fail "a dangling symlink: exit $RC, stderr: $ERR"
fi

# A symlink to a series: restored, and a new series (Reset, then Start at lap 1) keeps
# the link, the old series beside the file it leads to, the new one in that file.
D=$WORK/linked
mkdir -p "$D/data"
lap_lines 3 > "$D/data/run.dat"
cp "$D/data/run.dat" "$D/old.dat"
ln -s data/run.dat "$D/LAPS"
printf 'key F6\nkey F3\nwait 1\nkey Space\nkey F10\n' > "$D/s.txt"
run_script "$D" s.txt LAPS
if [ "$RC" = 0 ] && [ -z "$ERR" ] && [ "$(readlink "$D/LAPS")" = data/run.dat ] &&
   cmp -s "$D/data/run.dat.bak" "$D/old.dat" && check_laps "$D/data/run.dat" --fresh --lines 2 &&
   [ ! -e "$D/LAPS.bak" ] && [ ! -L "$D/LAPS.bak" ]; then
    pass "a symlink, new series: the link stays, the old series in data/run.dat.bak, the new one in data/run.dat"
else
    fail "a symlink, new series: exit $RC, stderr: $ERR, link: $(readlink "$D/LAPS"), $(ls -la "$D" "$D/data")"
fi

run_case dangling-nodir 'ln -s no/such/dir/target.dat LAPS'
if [ "$RC" = 3 ] && [ "$ERR" = "$(unsaved "No such file or directory")" ] && same_screens_but_the_sign dangling-nodir; then
    pass "a symlink into a missing directory: screens as without a file but the sign, exit 3 with the laps"
else
    fail "a symlink into a missing directory: exit $RC, stderr: $ERR"
fi

# Root reads any file: the unreadable case runs as nobody when the test runs as root.
AS=
if [ "$(id -u)" -eq 0 ]; then
    AS="setpriv --reuid=65534 --regid=65534 --clear-groups"
    # nobody must be able to run the program where it was built.
    command -v setpriv >/dev/null && $AS "$TIKKO" --version >/dev/null 2>&1 || AS=none
fi
if [ "$AS" = none ]; then
    skip "an unreadable lap file: running as root, and the program cannot be run as nobody with setpriv (root reads every file)"
else
    run_case unreadable 'printf " 0:00:05.00  0:00:05.00\r\n" > LAPS; cp LAPS old.dat; chmod 000 LAPS' "$AS"
    # Not root, this test cannot read the old file either, once it is the backup.
    chmod u+r "$WORK/unreadable/LAPS.bak" 2>/dev/null
    if [ "$RC" = 0 ] && [ -z "$ERR" ] && same_screens unreadable &&
       check_laps "$WORK/unreadable/LAPS" --fresh --lines 2 &&
       cmp -s "$WORK/unreadable/LAPS.bak" "$WORK/unreadable/old.dat"; then
        pass "an unreadable lap file: nothing restored, the new series beside the old file kept as LAPS.bak"
    else
        fail "an unreadable lap file: exit $RC, stderr: $ERR"
    fi
fi

finish
