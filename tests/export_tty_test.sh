#!/usr/bin/env bash
# Where an export's output goes: into a terminal (a pseudo-terminal here) the text formats
# go as they are and the PNG is refused with a line that points to --output, status 2;
# into a pipe, a file or --output FILE the PNG goes as it always did.
# usage: export_tty_test.sh path/to/tikko SOURCE_DIR
set -u
if ! command -v python3 >/dev/null 2>&1; then
    echo "SKIP: no python3"
    exit 77
fi
exec python3 - "$1" <<'EOF'
import os, pty, subprocess, sys, tempfile

tikko = os.path.abspath(sys.argv[1])
work = tempfile.mkdtemp(prefix="tikko-export-tty-")
os.chdir(work)
with open("RUN.DAT", "w", newline="") as f:
    f.write(" 0:01:00.00  0:01:00.00\r\n 0:00:55.00  0:01:55.00\r\n")
PNG = b"\x89PNG\r\n\x1a\n"
failures = []


def in_pty(args):
    """The status and every byte the terminal got, standard output and error both on it."""
    master, slave = pty.openpty()
    p = subprocess.Popen([tikko] + args, stdin=subprocess.DEVNULL, stdout=slave, stderr=slave)
    os.close(slave)
    got = b""
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:   # EIO: the last holder of the terminal's other end has gone
            break
        if not chunk:
            break
        got += chunk
    os.close(master)
    return p.wait(), got


refusal = (b"tikko: a PNG is not written to a terminal: use --output FILE, "
           b"or redirect standard output\r\n")
cases = [
    (["--export", "csv", "RUN.DAT"], 0, b"lap,lap_time,total_time"),
    (["--export", "json", "RUN.DAT"], 0, b"{\r\n  \"file\": \"RUN.DAT\""),
    (["--export", "svg", "RUN.DAT"], 0, b"<?xml"),
    (["--export", "png", "RUN.DAT"], 2, refusal),
    (["--export", "png", "--output", "chart.png", "RUN.DAT"], 0, b""),
]
for args, status, start in cases:
    got_status, got = in_pty(args)
    what = " ".join(args)
    if got_status != status:
        failures.append("%s in a terminal: status %d, not %d" % (what, got_status, status))
    if not got.startswith(start) or (not start and got):
        failures.append("%s in a terminal wrote %r" % (what, got[:80]))
    if PNG in got:
        failures.append("%s put a PNG's bytes into the terminal" % what)

with open("chart.png", "rb") as f:
    if f.read(8) != PNG:
        failures.append("--output chart.png beside a terminal wrote no PNG")

# A pipe and a file: the PNG goes as before.
piped = subprocess.run([tikko, "--export", "png", "RUN.DAT"], stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
if piped.returncode != 0 or not piped.stdout.startswith(PNG) or piped.stderr:
    failures.append("png into a pipe: status %d, %r" % (piped.returncode, piped.stderr))
with open("redirected.png", "wb") as out:
    filed = subprocess.run([tikko, "--export", "png", "RUN.DAT"], stdin=subprocess.DEVNULL,
                           stdout=out, stderr=subprocess.PIPE)
with open("redirected.png", "rb") as f:
    if filed.returncode != 0 or f.read(8) != PNG or filed.stderr:
        failures.append("png into a file: status %d, %r" % (filed.returncode, filed.stderr))

subprocess.run(["rm", "-rf", work])
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
EOF
