#!/usr/bin/env bash
# ctest lists a skipped test by name only: this says why, from the test's own words in
# the log of the last run ("SKIP: ..." from a shell test, the message of a GTEST_SKIP),
# also for the cases that a test which passed left out. Run by `make test`.
# usage: skip_reasons.sh BUILD_DIR
log=${1:-build}/Testing/Temporary/LastTest.log
[ -f "$log" ] || exit 0
awk '
    /^[0-9]+\/[0-9]+ Testing: / { name = $3; next }
    /^SKIP: / { why[++n] = name ": " substr($0, 7); next }
    /: Skipped$/ { gtest = 1; next }
    gtest { why[++n] = name ": " $0; gtest = 0 }
    END {
        if (!n) exit
        print "Skipped, and why (a test that passed skipped only the case named):"
        for (i = 1; i <= n; i++) print "    " why[i]
    }' "$log"
exit 0
