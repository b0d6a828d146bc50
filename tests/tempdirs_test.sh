#!/usr/bin/env bash
# The test programs leave no directory behind: those that make the most of them run with
# TMPDIR in an empty directory of this test's own, which must be empty again after each.
# usage: tempdirs_test.sh path/to/tikko SOURCE_DIR
set -u
tests=$(dirname "$1")/tests
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp"
status=0

# They make their directories under TMPDIR: one that cannot be there stops them.
touch "$work/not-a-directory"
if TMPDIR="$work/not-a-directory" "$tests/dosfile_test" >/dev/null 2>&1; then
    echo "FAIL: dosfile_test ran with TMPDIR a file: it does not make its directories there"
    status=1
fi

for t in dosfile_test kitsetup_test laps_test export_test export_output_test \
         watch_script_test cmdline_test record_lapfile_test signals_test; do
    TMPDIR="$work/tmp" "$tests/$t" >"$work/out" 2>&1 ||
        { echo "FAIL: $t failed:"; tail -n 20 "$work/out"; status=1; }
    left=$(ls -A "$work/tmp")
    if [ -n "$left" ]; then
        echo "FAIL: $t left in TMPDIR: $(echo $left)"
        rm -rf "${work:?}/tmp/"* "$work/tmp/".[!.]* 2>/dev/null
        status=1
    fi
done
[ "$status" = 0 ] && echo "no directories left behind"
exit $status
