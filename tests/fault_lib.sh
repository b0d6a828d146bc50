# Shared by the fault tests: a work directory, failure counting, mounts that are undone,
# and runs of the program that cannot hang the test.
# Sourced as: . "$SRC/tests/fault_lib.sh" after TIKKO and SRC are set.

WORK=$(mktemp -d /tmp/tikko-fault-XXXXXX)
chmod 755 "$WORK"
MOUNTS=()
FAILS=0
cleanup() {
    local m
    for m in "${MOUNTS[@]}"; do umount "$m" 2>/dev/null; done
    chmod -R u+rwx "$WORK" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; FAILS=$((FAILS + 1)); }
pass() { echo "ok: $*"; }
skip() { echo "SKIP: $*"; }

finish() {
    if [ "$FAILS" -ne 0 ]; then
        echo "$FAILS failed"
        exit 1
    fi
    echo "all passed"
    exit 0
}

# Mounts a tmpfs with OPTIONS on DIR; false when this machine does not allow it.
try_mount_tmpfs() {
    local dir=$1 opts=$2
    mkdir -p "$dir"
    [ "$(id -u)" -eq 0 ] || return 1
    mount -t tmpfs -o "$opts" tmpfs "$dir" 2>/dev/null || return 1
    MOUNTS+=("$dir")
}

# Runs `tikko --script SCRIPT ARGS...` in DIR; at most 60 s. Sets RC, OUT and ERR.
run_script() {
    local dir=$1 script=$2
    shift 2
    RC=0
    (cd "$dir" && timeout -k 5 60 "$TIKKO" --script "$script" "$@" \
        </dev/null >"$dir/out.txt" 2>"$dir/err.txt") || RC=$?
    OUT=$(cat "$dir/out.txt")
    ERR=$(cat "$dir/err.txt")
}

# Starts the same in the background; PID is the program's.
start_script() {
    local dir=$1 script=$2
    shift 2
    (cd "$dir" && exec "$TIKKO" --script "$script" "$@" </dev/null >"$dir/out.txt" \
        2>"$dir/err.txt") &
    PID=$!
}

# Waits for FILE to appear, at most about 20 s.
await_file() {
    local i
    for ((i = 0; i < 400; i++)); do
        [ -e "$1" ] && return 0
        sleep 0.05
    done
    return 1
}

# Waits for background PID to end, at most 20 s, then kills it; sets RC.
await_exit() {
    local pid=$1 i
    for ((i = 0; i < 400; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill -9 "$pid"
        RC=hang
        wait "$pid" 2>/dev/null
        return 1
    fi
    RC=0
    wait "$pid" || RC=$?
}

check_laps() {
    python3 "$SRC/tests/lapfile_check.py" "$@"
}

# Whole lap lines in a fresh series: " 0:00:0S.00" lap times, totals their sums.
lap_lines() {
    python3 - "$@" <<'PY'
import sys
n, step = int(sys.argv[1]), int(sys.argv[2]) if len(sys.argv) > 2 else 100
t = 0
out = []
for k in range(n):
    t += step
    f = lambda h: "%2d:%02d:%02d.%02d" % (h // 360000 % 24, h // 6000 % 60, h // 100 % 60, h % 100)
    out.append(f(step) + " " + f(t) + "\r\n")
sys.stdout.write("".join(out))
PY
}
