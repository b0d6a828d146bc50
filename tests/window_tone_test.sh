#!/usr/bin/env bash
# The window's speaker: with the tone enabled (S), the countdown's zero crossing sounds a
# 3000 Hz square wave; without it the speaker stays silent. SDL's disk audio driver writes
# what would be played to a file, in the format the window opens the device with: signed
# 16-bit little-endian samples, one channel, 48000 a second, as it plays them, so that the
# file's length is how long the device was open: only around the tone, not the whole run.
# Usage: window_tone_test.sh path/to/tikko SOURCE_DIR
set -u
TIKKO=$(realpath "$1")
SRC=$2
. "$SRC/tests/xvfb_lib.sh"

need_window python3 Xvfb xdotool

# Lap file lines as hundredths: prints the lap time of line N.
lap_hund() {
    python3 - "$1" "$2" <<'EOF'
import sys
line = open(sys.argv[1], "rb").read().split(b"\r\n")[int(sys.argv[2]) - 1].decode()
h, m, s = line[:11].split(":")
print((int(h) * 60 + int(m)) * 6000 + round(float(s) * 100))
EOF
}

# True when the speaker has written a sample other than silence.
sounded() {
    [ -s "$1" ] && [ "$(tr -d '\0' < "$1" | head -c 1 | wc -c)" -gt 0 ]
}

# tone_run NAME KEYS...: a lap of at least 0.3 s, then a second lap that runs past it
# (until the tone sounds, or well past it without the tone), then F10. Each step waits for
# what the program did, not for a time.
tone_run() {
    local run=$WORK/$1
    shift
    mkdir -p "$run"
    export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$run/speaker.raw
    tikko_start "$run" --record "$run/keys.txt"
    unset SDL_AUDIODRIVER SDL_DISKAUDIOFILE
    window_find
    keys "$@" F3
    await "F3 to be read" has_line "$run/keys.txt" "key F3"
    sleep 0.3
    keys space
    await "the first lap" line_count_is "$run/TIKKO.DAT" 1
    if [ $# -gt 0 ]; then
        await "the tone" sounded "$run/speaker.raw"
    else
        # The second lap must run past the first for the silence to mean anything.
        local first
        first=$(lap_hund "$run/TIKKO.DAT" 1)
        sleep "$(( first / 100 + 1 )).$(printf %02d $(( first % 100 )))"
    fi
    keys F10
    tikko_wait
    [ "$TIKKO_RC" -eq 0 ] || { cat "$run/err"; fail "$run: exit code $TIKKO_RC"; }
    [ "$(lap_hund "$run/TIKKO.DAT" 2)" -gt "$(lap_hund "$run/TIKKO.DAT" 1)" ] ||
        fail "$run: the second lap did not run past the first"
    SPEAKER=$run/speaker.raw
}

# Prints what the samples hold: the number of tones, and for each its length in seconds,
# its frequency from the zero crossings, and whether it is a clean square wave.
analyse() {
    python3 - "$1" <<'EOF'
import struct, sys
RATE = 48000
data = open(sys.argv[1], "rb").read()
s = struct.unpack("<%dh" % (len(data) // 2), data[: len(data) // 2 * 2])
# A tone is a stretch of sound with no silence longer than a hundredth in it.
tones, start, last = [], None, None
for i, v in enumerate(s):
    if v == 0:
        continue
    if start is None or i - last > RATE // 100:
        if start is not None:
            tones.append((start, last))
        start = i
    last = i
if start is not None:
    tones.append((start, last))
print("tones", len(tones))
print("open %.3f s" % (len(s) / RATE))
for a, b in tones:
    t = s[a:b + 1]
    crossings = sum(1 for x, y in zip(t, t[1:]) if (x < 0) != (y < 0))
    seconds = len(t) / RATE
    runs, n = [], 1
    for x, y in zip(t, t[1:]):
        if x == y:
            n += 1
        else:
            runs.append(n)
            n = 1
    # Two levels, opposite and equal, and every half wave but the last 8 samples long.
    square = set(t) == {max(t), -max(t)} and set(runs) == {8}
    print("tone %.3f s %.1f Hz %s" % (seconds, crossings / 2 / seconds,
                                      "square" if square else "not-square"))
EOF
}

xvfb_start

tone_run beep S
result=$(analyse "$SPEAKER")
echo "$result"
python3 - "$result" <<'EOF' || fail "the tone is not one 3000 Hz square wave of about 0.1 s"
import sys
lines = sys.argv[1].splitlines()
assert lines[0] == "tones 1", lines[0]
# Two laps of 0.3 s and more ran: a device open all the while would have played them.
assert float(lines[1].split()[1]) <= 0.4, lines[1]
_, seconds, _, hz, _, shape = lines[2].split()
assert 0.05 <= float(seconds) <= 0.3, seconds
assert abs(float(hz) - 3000) <= 30, hz
assert shape == "square", shape
EOF
echo "ok: S, then a lap past the last one, sounded one 3000 Hz square wave, the device open only around it"

tone_run quiet
[ ! -s "$SPEAKER" ] || fail "without S the audio device was opened: $(analyse "$SPEAKER" | tr '\n' ' ')"
echo "ok: without S the speaker stayed silent, its device never opened"

echo PASS
