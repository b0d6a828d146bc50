# tikko --export read back by Python's csv and json modules: both formats hold the same
# laps, the figures follow from the laps, and any file name gives valid JSON.
# Usage: bash export_parse_test.sh path/to/tikko SOURCE_DIR
set -u
tikko=$(realpath "$1")
[ -x "$tikko" ] || { echo "FAIL: no program at $1"; exit 1; }
command -v python3 >/dev/null || { echo "FAIL: python3 is needed"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Foreign lines, a line feed alone, a long line whose second piece is a lap, a Ctrl-Z
# after the last line without line end.
{
    printf 'garbage\r\n'
    printf ' 0:01:00.00  0:01:00.00\r\n'
    printf ' 0:00:55.00  0:01:55.00\n'
    printf 'yy:00:00.00  0:00:00.00\r\n'
    printf ' 0:00:55.00  0:02:50.00\r\n'
    printf '%039d 0:00:10.00  0:03:00.00\r\n' 0
    printf '10:00:00.00 10:03:00.00\r\n'
    printf ' 0:00:00.07 10:03:00.07\r\n'
    printf ' 0:00:30.00 10:03:30.07'
    printf '\032 0:00:01.00 10:03:31.07\r\n'
} >TIKKO.DAT
cp TIKKO.DAT before.dat

"$tikko" --export csv >laps.csv 2>csv.err </dev/null || fail "csv: exit $?: $(cat csv.err)"
"$tikko" --export json >laps.json 2>json.err </dev/null || fail "json: exit $?: $(cat json.err)"
skipped='tikko: TIKKO.DAT: 3 lines are not lap lines and were skipped (the first is line 1)'
[ "$(cat csv.err)" = "$skipped" ] || fail "csv: stderr: $(cat csv.err)"
[ "$(cat json.err)" = "$skipped" ] || fail "json: stderr: $(cat json.err)"
cmp -s TIKKO.DAT before.dat || fail "the lap file changed"

python3 - laps.csv laps.json <<'EOF' || fail "the exports do not read back"
import csv, io, json, re, sys
from decimal import Decimal, ROUND_HALF_UP

raw_csv = open(sys.argv[1], "rb").read()
raw_json = open(sys.argv[2], "rb").read()
errors = []
def check(ok, what):
    if not ok:
        errors.append(what)

# RFC 4180: CR LF after every record, the header first.
check(raw_csv.endswith(b"\r\n") and b"\n" not in raw_csv.replace(b"\r\n", b""),
      "CSV lines do not all end in CR LF")
rows = list(csv.reader(io.StringIO(raw_csv.decode("ascii"), newline=""), strict=True))
check(rows[0] == ["lap", "lap_time", "total_time", "lap_seconds", "total_seconds"],
      "CSV header %r" % rows[0])

doc = json.loads(raw_json.decode("utf-8"))
check(list(doc) == ["file", "laps", "best", "worst", "mean_lap_seconds"], "JSON keys %r" % list(doc))
check(doc["file"] == "TIKKO.DAT", "file %r" % doc["file"])

want = [
    (1, "0:01:00.00", "0:01:00.00"),
    (2, "0:00:55.00", "0:01:55.00"),
    (3, "0:00:55.00", "0:02:50.00"),
    (4, "0:00:10.00", "0:03:00.00"),
    (5, "10:00:00.00", "10:03:00.00"),
    (6, "0:00:00.07", "10:03:00.07"),
]
def hund(text):
    h, m, s = text.split(":")
    return (int(h) * 3600 + int(m) * 60) * 100 + int(Decimal(s) * 100)

laps = doc["laps"]
check(len(rows) - 1 == len(want), "CSV has %d laps" % (len(rows) - 1))
check(len(laps) == len(want), "JSON has %d laps" % len(laps))
for (n, lt, tt), r, j in zip(want, rows[1:], laps):
    check(r[:3] == [str(n), lt, tt], "CSV lap %d: %r" % (n, r))
    check(r[3] == "%d.%02d" % divmod(hund(lt), 100), "CSV lap %d seconds %r" % (n, r[3]))
    check(r[4] == "%d.%02d" % divmod(hund(tt), 100), "CSV lap %d total seconds %r" % (n, r[4]))
    check(list(j) == ["lap", "lap_time", "total_time", "lap_seconds", "total_seconds"],
          "JSON lap %d keys %r" % (n, list(j)))
    check(type(j["lap"]) is int and j["lap"] == n, "JSON lap %d number %r" % (n, j["lap"]))
    check([j["lap_time"], j["total_time"]] == [lt, tt], "JSON lap %d times %r" % (n, j))
    check(all(type(j[k]) is float for k in ("lap_seconds", "total_seconds")),
          "JSON lap %d seconds are not numbers" % n)
    check(Decimal(r[3]) == Decimal(repr(j["lap_seconds"])), "JSON lap %d seconds" % n)

# The numbers stand with two decimals in the text itself.
for key in ("lap_seconds", "total_seconds", "mean_lap_seconds"):
    for m in re.finditer(rb'"%s": ([^,}\n]*)' % key.encode(), raw_json):
        check(re.fullmatch(rb"\d+\.\d\d", m.group(1)) is not None, "%s %r" % (key, m.group(1)))

# The figures from the laps: the first shortest and longest, the mean to the hundredth.
h = [hund(lt) for _, lt, _ in want]
first_min = h.index(min(h)) + 1
first_max = h.index(max(h)) + 1
check(doc["best"] == {"lap": first_min, "lap_time": want[first_min - 1][1]}, "best %r" % doc["best"])
check(doc["worst"] == {"lap": first_max, "lap_time": want[first_max - 1][1]}, "worst %r" % doc["worst"])
mean = (Decimal(sum(h)) / len(h) / 100).quantize(Decimal("0.01"), rounding=ROUND_HALF_UP)
check(Decimal(repr(doc["mean_lap_seconds"])) == mean, "mean %r, want %s" % (doc["mean_lap_seconds"], mean))

for e in errors:
    print("  " + e)
sys.exit(1 if errors else 0)
EOF

# File names of every kind: the JSON parses with a strict UTF-8 decoder, and `file` is the
# name with each ill-formed piece replaced by U+FFFD, as Python's own decoder replaces it.
printf ' 0:00:01.00  0:00:01.00\r\n' >lap.dat
python3 - "$tikko" <<'EOF' || fail "file names in JSON"
import json, os, subprocess, sys
names = [b'a "quoted" name', b"back\\slash", b"new\nline\ttab\x01\x1f\x7f",
         b"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", b"\xff\xfe", b"cut\xe2\x82",
         b"\xed\xa0\x80surrogate", b"\xc0\xafoverlong", b"-dash", b"\xf4\x90\x80\x80big"]
bad = 0
for name in names:
    with open(b"lap.dat", "rb") as src, open(name, "wb") as dst:
        dst.write(src.read())
    run = subprocess.run([sys.argv[1], "--export", "json", "--", name], capture_output=True,
                         stdin=subprocess.DEVNULL)
    os.unlink(name)
    try:
        doc = json.loads(run.stdout.decode("utf-8", errors="strict"))
        ok = run.returncode == 0 and doc["file"] == name.decode("utf-8", errors="replace") \
            and len(doc["laps"]) == 1
    except ValueError as e:
        doc, ok = str(e), False
    if not ok:
        print("  %r: exit %d, %r" % (name, run.returncode, doc))
        bad += 1
sys.exit(1 if bad else 0)
EOF

[ "$failures" = 0 ] || exit 1
echo "export_parse: all passed"
