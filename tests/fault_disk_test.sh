#!/usr/bin/env bash
# The lap file on a full disk and in a read-only directory: the watch goes on, the lines
# that could not be written are kept and written once the file can take them, and when
# they never could be, the program ends with exit code 3 and the lines on standard error.
# usage: fault_disk_test.sh path/to/tikko SOURCE_DIR
set -u
TIKKO=$(realpath "$1")
SRC=$(realpath "$2")
. "$SRC/tests/fault_lib.sh"

# Two splits one second apart, a picture as the sign that both are done, then a long wait
# that SIGTERM ends (with a final split, as F10).
held_script() {
    printf 'key F3\nwait 1\nkey Space\nwait 1\nkey Space\nsnap %s\nwait 86000\n' "$1"
}
ended_script() {
    printf 'key F3\nwait 1\nkey Space\nwait 1\nkey Space\nkey F10\n'
}

# Fills the tmpfs at DIR to its last block.
fill_up() {
    dd if=/dev/zero of="$1/filler" bs=4096 >/dev/null 2>&1
    dd if=/dev/zero of="$1/filler2" bs=1 >/dev/null 2>&1
}

# --- /dev/full: never writable ------------------------------------------------------
D=$WORK/devfull
mkdir -p "$D"
ended_script > "$D/s.txt"
run_script "$D" s.txt /dev/full
want=$'tikko: could not save 3 laps to /dev/full: No space left on device\n 0:00:01.00  0:00:01.00\n 0:00:01.00  0:00:02.00\n 0:00:00.00  0:00:02.00'
if [ "$RC" = 3 ] && [ "$ERR" = "$want" ] && [ "$OUT" = $'09:05:01.00 sound 3000\n09:05:01.10 nosound' ]; then
    pass "/dev/full: exit 3, the 3 laps on standard error, one tone at the first"
else
    fail "/dev/full: exit $RC, stderr: $ERR, stdout: $OUT"
fi

# --- a full tmpfs -------------------------------------------------------------------
D=$WORK/tmpfs
mkdir -p "$D"
if ! try_mount_tmpfs "$D/full" size=64k; then
    skip "full disk on a small tmpfs: cannot mount a tmpfs here (needs root and mount rights)"
else
    # A new series: the first line needs a block the disk does not have.
    fill_up "$D/full"
    held_script "$D/mark1.pbm" > "$D/s1.txt"
    start_script "$D" s1.txt full/L.DAT
    if ! await_file "$D/mark1.pbm"; then
        fail "full tmpfs: the two splits were not done"
    else
        size=$(stat -c %s "$D/full/L.DAT" 2>/dev/null || echo none)
        [ "$size" = 0 ] || fail "full tmpfs: the lap file holds $size bytes on a full disk, not 0"
        rm -f "$D/full/filler" "$D/full/filler2"
        kill -TERM "$PID"
        await_exit "$PID"
        if [ "$RC" = 0 ] && check_laps "$D/full/L.DAT" --fresh --lines 3 && [ ! -s "$D/err.txt" ]; then
            pass "full tmpfs: two laps kept while full, written with the final lap once there was room"
        else
            fail "full tmpfs, new series: exit $RC, stderr: $(cat "$D/err.txt")"
        fi
    fi

    # Going on with 163 laps (4075 bytes): the next line crosses into a block the disk
    # does not have, so its write comes up short and must be cut back.
    rm -f "$D/full/"*
    lap_lines 163 > "$D/full/L.DAT"
    fill_up "$D/full"
    held_script "$D/mark2.pbm" > "$D/s2.txt"
    start_script "$D" s2.txt full/L.DAT
    if ! await_file "$D/mark2.pbm"; then
        fail "full tmpfs, short write: the splits were not done"
    else
        check_laps "$D/full/L.DAT" --fresh --lines 163 ||
            fail "full tmpfs: a short write left more than the 163 whole lines"
        rm -f "$D/full/filler" "$D/full/filler2"
        kill -TERM "$PID"
        await_exit "$PID"
        if [ "$RC" = 0 ] && check_laps "$D/full/L.DAT" --fresh --lines 166; then
            pass "full tmpfs, short write: cut back to whole lines, the 3 laps written later in order"
        else
            fail "full tmpfs, short write: exit $RC, stderr: $(cat "$D/err.txt")"
        fi
    fi

    # Never room: exit 3 with the laps, the file as it was.
    rm -f "$D/full/"*
    lap_lines 163 > "$D/full/L.DAT"
    cp "$D/full/L.DAT" "$D/before.dat"
    fill_up "$D/full"
    ended_script > "$D/s3.txt"
    run_script "$D" s3.txt full/L.DAT
    want=$'tikko: could not save 3 laps to full/L.DAT: No space left on device\n 0:00:01.00  0:02:44.00\n 0:00:01.00  0:02:45.00\n 0:00:00.00  0:02:45.00'
    if [ "$RC" = 3 ] && [ "$ERR" = "$want" ] && cmp -s "$D/full/L.DAT" "$D/before.dat"; then
        pass "full tmpfs, never room: exit 3, the 3 laps on standard error, the file unchanged"
    else
        fail "full tmpfs, never room: exit $RC, stderr: $ERR"
    fi
fi

# --- the record on a full disk ------------------------------------------------------
D=$WORK/fullrecord
mkdir -p "$D"
if ! try_mount_tmpfs "$D/full" size=64k; then
    skip "record on a full tmpfs: cannot mount a tmpfs here (needs root and mount rights)"
else
    fill_up "$D/full"
    ended_script > "$D/s.txt"
    run_script "$D" s.txt --record full/rec.txt L.DAT
    if [ "$RC" = 5 ] && [ "$ERR" = "tikko: cannot write full/rec.txt: No space left on device" ] &&
       check_laps "$D/L.DAT" --fresh --lines 3; then
        pass "record on a full disk: reported with its reason, exit 5, the laps saved"
    else
        fail "record on a full disk: exit $RC, stderr: $ERR"
    fi
fi

# --- a read-only directory ----------------------------------------------------------
D=$WORK/readonly
mkdir -p "$D/ro"
make_ro() { if [ "$(id -u)" -eq 0 ]; then mount -o remount,ro "$D/ro"; else chmod 555 "$D/ro"; fi; }
make_rw() { if [ "$(id -u)" -eq 0 ]; then mount -o remount,rw "$D/ro"; else chmod 755 "$D/ro"; fi; }
if [ "$(id -u)" -eq 0 ] && ! try_mount_tmpfs "$D/ro" size=1m; then
    skip "read-only directory: running as root and cannot mount a tmpfs to make read-only"
else
    make_ro
    if touch "$D/ro/probe" 2>/dev/null; then
        skip "read-only directory: the directory still takes new files here"
    else
        held_script "$D/mark1.pbm" > "$D/s1.txt"
        start_script "$D" s1.txt ro/L.DAT
        if ! await_file "$D/mark1.pbm"; then
            fail "read-only: the two splits were not done"
        else
            [ -e "$D/ro/L.DAT" ] && fail "read-only: a lap file appeared in a read-only directory"
            make_rw
            kill -TERM "$PID"
            await_exit "$PID"
            if [ "$RC" = 0 ] && check_laps "$D/ro/L.DAT" --fresh --lines 3 && [ ! -s "$D/err.txt" ]; then
                pass "read-only: two laps kept, written with the final lap once writable"
            else
                fail "read-only, made writable: exit $RC, stderr: $(cat "$D/err.txt")"
            fi
        fi

        # A series restored from a read-only medium goes on; its new laps are reported.
        rm -f "$D/ro/L.DAT"
        lap_lines 3 > "$D/ro/L.DAT"
        cp "$D/ro/L.DAT" "$D/before.dat"
        # Not root: a directory closed to writing still lets its own files be appended to.
        [ "$(id -u)" -eq 0 ] || chmod 444 "$D/ro/L.DAT"
        make_ro
        ended_script > "$D/s2.txt"
        run_script "$D" s2.txt ro/L.DAT
        if [ "$(id -u)" -eq 0 ]; then why='Read-only file system'; else why='Permission denied'; fi
        want="tikko: could not save 3 laps to ro/L.DAT: $why"$'\n 0:00:01.00  0:00:04.00\n 0:00:01.00  0:00:05.00\n 0:00:00.00  0:00:05.00'
        if [ "$RC" = 3 ] && [ "$ERR" = "$want" ] && cmp -s "$D/ro/L.DAT" "$D/before.dat"; then
            pass "read-only, never writable: restored, exit 3, the 3 new laps on standard error"
        else
            fail "read-only, never writable: exit $RC, stderr: $ERR"
        fi
        make_rw
    fi
fi

# --- a new series whose old one cannot be kept as the backup -------------------------
# Three laps restored, Reset, Start: a new series. Where NAME.bak cannot be made, the file
# must stay as it was and the new laps go to the report at exit, never behind the old.
printf 'key F6\nkey F3\nwait 1\nkey Space\nwait 1\nkey F10\n' > "$WORK/newseries.txt"
NEWLAPS=$' 0:00:01.00  0:00:01.00\n 0:00:01.00  0:00:02.00'
AS=
if [ "$(id -u)" -eq 0 ]; then
    # Root renames in any directory: the read-only case runs as nobody.
    AS="setpriv --reuid=65534 --regid=65534 --clear-groups"
    command -v setpriv >/dev/null && $AS "$TIKKO" --version >/dev/null 2>&1 || AS=none
fi
LONG=$(printf 'L%.0s' $(seq 251)).DAT   # 255 characters: no room for ".bak"
# name | lap file | set-up in the case directory | reason
backup_cases=(
    "bak-directory|L.DAT|mkdir -p L.DAT.bak/old && echo kept > L.DAT.bak/old/x|Is a directory"
    "name-too-long|$LONG|:|File name too long"
    "no-new-entries|ro/L.DAT|chmod 555 ro|Permission denied"
)
for c in "${backup_cases[@]}"; do
    IFS='|' read -r name lapfile setup reason <<<"$c"
    D=$WORK/backup-$name
    mkdir -p "$D"
    chmod 777 "$D"
    as=
    if [ "$name" = no-new-entries ]; then
        [ "$AS" = none ] && { skip "$name: running as root and setpriv cannot run the program as nobody"; continue; }
        as=$AS
    fi
    (cd "$D" && mkdir -p "$(dirname "$lapfile")" && lap_lines 3 > "$lapfile" && chmod 666 "$lapfile" && eval "$setup")
    cp "$D/$lapfile" "$D/before.dat"
    RC=0
    (cd "$D" && timeout -k 5 60 $as "$TIKKO" --script "$WORK/newseries.txt" "$lapfile" \
        </dev/null >out.txt 2>err.txt) || RC=$?
    ERR=$(cat "$D/err.txt")
    want="tikko: cannot keep the old laps as $lapfile.bak: $reason; $lapfile is left as it was
tikko: could not save 2 laps to $lapfile:
$NEWLAPS"
    if [ "$RC" = 3 ] && [ "$ERR" = "$want" ] && cmp -s "$D/$lapfile" "$D/before.dat"; then
        pass "new series, no backup ($name): the file as it was, exit 3, the new laps reported"
    else
        fail "new series, no backup ($name): exit $RC, stderr: $ERR"
    fi
done
if [ -d "$WORK/backup-bak-directory/L.DAT.bak/old" ] &&
   [ "$(cat "$WORK/backup-bak-directory/L.DAT.bak/old/x")" = kept ]; then
    pass "new series, no backup: the directory in the backup's place untouched"
else
    fail "new series, no backup: the directory in the backup's place changed"
fi

finish
