# tikko --script and --record from the outside: exit codes, messages, pictures, speaker
# lines, and a record that replays to the same screen and lap file.
# Usage: bash script_cli_test.sh path/to/tikko SOURCE_DIR
set -u
tikko=$(realpath "$1")
[ -x "$tikko" ] || { echo "FAIL: no program at $1"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# run NAME ARGS...: runs tikko, leaving NAME.out, NAME.err and the exit code in $rc.
run() {
    local name=$1
    shift
    timeout 60 "$tikko" "$@" >"$name.out" 2>"$name.err"
    rc=$?
}

hex() {   # hex OFFSET COUNT FILE
    od -An -tx1 -j "$1" -N "$2" "$3" | tr -d ' \n'
}

# A script that cannot be parsed names file and line, exits 2, and touches nothing.
printf 'key Enter\nwait soon\n' >bad.txt
run bad --script bad.txt
[ "$rc" = 2 ] || fail "bad script: exit $rc, want 2"
grep -q '^tikko: bad.txt:2: bad wait "soon"' bad.err || fail "bad script: stderr: $(cat bad.err)"
[ -s bad.out ] && fail "bad script: something on stdout"
[ -e TIKKO.DAT ] && fail "bad script: the lap file was touched"

run stdin --script - <bad.txt
[ "$rc" = 2 ] || fail "bad script on stdin: exit $rc, want 2"
grep -q '^tikko: -:2: ' stdin.err || fail "bad script on stdin: stderr: $(cat stdin.err)"

# Endless input: refused once it passes 16 MiB, before anything runs.
yes | timeout 60 "$tikko" --script - >yes.out 2>yes.err
rc=$?
[ "$rc" = 2 ] || fail "endless script: exit $rc, want 2"
grep -qx 'tikko: -: longer than 16777216 bytes (16 MiB)' yes.err || fail "endless script: stderr: $(cat yes.err)"
[ -e TIKKO.DAT ] && fail "endless script: the lap file was touched"

# Memory that runs out ends with a message and status 99, never an abort. (Not under
# AddressSanitizer, which reserves far more address space than any limit here allows.)
if ldd "$tikko" 2>/dev/null | grep -q libasan; then
    echo "SKIP: memory limit: the program is built with AddressSanitizer"
else
    yes 'key F3' | head -c 16000000 >big.txt
    bash -c 'ulimit -v 40000; exec "$0" --script big.txt' "$tikko" >oom.out 2>oom.err
    rc=$?
    [ "$rc" = 99 ] || fail "out of memory: exit $rc, want 99"
    [ "$(cat oom.err)" = "Fatal error: Out of memory" ] || fail "out of memory: stderr: $(cat oom.err)"
fi

run missing --script no-such-script.txt
[ "$rc" = 2 ] || fail "missing script: exit $rc, want 2"
grep -q '^tikko: cannot read no-such-script.txt: ' missing.err ||
    fail "missing script: stderr: $(cat missing.err)"

# Pictures: a PNG and a PBM of 640 x 200.
printf 'key Enter\nwait 1\nsnap shot.png\nsnap shot.pbm\nkey F10\n' >snap.txt
run snap --script snap.txt
[ "$rc" = 0 ] || fail "snap: exit $rc: $(cat snap.err)"
[ "$(hex 0 8 shot.png)" = 89504e470d0a1a0a ] || fail "shot.png: no PNG signature"
[ "$(hex 12 12 shot.png)" = 4948445200000280000000c8 ] || fail "shot.png: not a 640 x 200 IHDR"
[ "$(head -c 11 shot.pbm)" = "$(printf 'P4\n640 200\n')" ] || fail "shot.pbm: bad header"
[ "$(stat -c %s shot.pbm)" = 16011 ] || fail "shot.pbm: $(stat -c %s shot.pbm) bytes, want 16011"
rm -f TIKKO.DAT

# A picture that cannot be written is reported with its reason; the run goes on, and ends
# with status 5. A FIFO is refused at once, never waited on.
mkfifo fifo.png
printf 'snap no/such/dir/x.png\nsnap fifo.png\nkey F3\nwait 1\nsnap later.pbm\nkey F10\n' >badsnap.txt
run badsnap --script badsnap.txt badsnap.dat
[ "$rc" = 5 ] || fail "unwritable snap: exit $rc, want 5"
printf 'tikko: cannot write no/such/dir/x.png: No such file or directory\ntikko: cannot write fifo.png: not a regular file\n' >badsnap.want
cmp -s badsnap.err badsnap.want || fail "unwritable snap: stderr: $(cat badsnap.err)"
[ -s later.pbm ] || fail "unwritable snap: the run did not go on"
[ "$(wc -l <badsnap.dat)" = 1 ] || fail "unwritable snap: the lap was not saved"
# Laps that could not be saved are what matters most: their status 3 comes first.
run badsnap3 --script badsnap.txt /dev/full
[ "$rc" = 3 ] || fail "unwritable snap and laps: exit $rc, want 3"

# The end of a script switches the watch off: no final split. F10 splits.
printf 'key Enter\nwait 1\nkey Space\nwait 1\n' >off.txt
run off --script off.txt off.dat
[ "$rc" = 0 ] || fail "switch off: exit $rc"
[ "$(wc -l <off.dat)" = 1 ] || fail "switch off: $(wc -l <off.dat) laps, want 1"
printf 'key Enter\nwait 1\nkey Space\nwait 1\nkey F10\n' >f10.txt
run f10 --script f10.txt f10.dat
[ "$(wc -l <f10.dat)" = 2 ] || fail "F10: $(wc -l <f10.dat) laps, want 2"

# The tone at the countdown's zero crossing, in virtual time of day.
printf 'clock 2024-03-05 23:59:58.00\nkey S\nkey Enter\nwait 1\nkey Space\nwait 1.5\n' >tone.txt
run tone --script tone.txt tone.dat
printf '00:00:00.01 sound 3000\n00:00:00.11 nosound\n' >tone.want
cmp -s tone.out tone.want || fail "tone: stdout: $(cat tone.out)"

# A record that cannot be written is said at the end, with its reason, and the exit status
# is 5; the laps are saved as usual.
if [ -w /dev/full ]; then
    run fullrec --script f10.txt --record /dev/full fullrec.dat
    [ "$rc" = 5 ] || fail "record on /dev/full: exit $rc, want 5"
    [ "$(cat fullrec.err)" = "tikko: cannot write /dev/full: No space left on device" ] ||
        fail "record on /dev/full: stderr: $(cat fullrec.err)"
    [ "$(wc -l <fullrec.dat)" = 2 ] || fail "record on /dev/full: the laps were not saved"
fi

# --record writes the keys and their times; the record replays to the same screen and
# lap file. The screen shows the lap file's name, so each runs in a directory of its own.
mkdir live replay
cat >live.txt <<'EOF'
clock 2024-03-05 09:05:00.00
key S
key Enter
wait 1
key Space
wait 1.5
key F7
wait 0.3
key Esc
wait 0.2
snap screen.pbm
key F10
EOF
cd live
run live --script ../live.txt --record ../rec.txt
cd ..
[ "$rc" = 0 ] || fail "record: exit $rc: $(cat live/live.err)"
cat >rec.want <<'EOF'
clock 2024-03-05 09:05:00.00
key S
key Enter
wait 1.00
key Space
wait 1.50
key F7
wait 0.30
key Esc
wait 0.20
key F10
EOF
cmp -s rec.txt rec.want || fail "record: $(cat rec.txt)"
sed 's|^key F10$|snap screen.pbm\nkey F10|' rec.txt >replay.txt
cd replay
run replay --script ../replay.txt
cd ..
[ "$rc" = 0 ] || fail "replay: exit $rc: $(cat replay/replay.err)"
[ -s live/TIKKO.DAT ] || fail "record: no lap file"
cmp -s live/TIKKO.DAT replay/TIKKO.DAT || fail "replay: another lap file"
cmp -s live/screen.pbm replay/screen.pbm || fail "replay: another screen"
cmp -s live/live.out replay/replay.out || fail "replay: other speaker lines"
[ -s live/live.out ] || fail "record: the tone did not sound"

run norec --script snap.txt --record no/such/dir/rec.txt
[ "$rc" = 2 ] || fail "record into a missing directory: exit $rc, want 2"

if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all passed"
