#!/usr/bin/env bash
# Builds the fuzz targets with clang 14 and runs every one of them at the same time for
# SECONDS (default 60), each from its committed seed corpus; fails on any finding.
# usage: tools/fuzz-smoke.sh [SECONDS]
#   FUZZ_BUILD  build directory (default build-fuzz)
#   FUZZ_OUT    where corpora, findings and logs go (default a fresh temporary directory)
set -euo pipefail
cd "$(dirname "$0")/.."

secs=${1:-60}
build=${FUZZ_BUILD:-build-fuzz}
targets=(restore history setup script termkeys export lapwhole)

CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -DTIKKO_FUZZ=ON -DTIKKO_BENCH=OFF -DBUILD_TESTING=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target fuzzers -j "$(nproc)" >/dev/null

out=${FUZZ_OUT:-$(mktemp -d /tmp/tikko-fuzz-XXXXXX)}
echo "fuzzing ${targets[*]} for ${secs} s each, results in $out"
declare -A pid
for t in "${targets[@]}"; do
    # New inputs go to a corpus of this run; the committed seeds are only read.
    mkdir -p "$out/$t/corpus" "$out/$t/findings"
    "$build/fuzz/fuzz_$t" -max_total_time="$secs" -timeout=20 -print_final_stats=1 \
        -artifact_prefix="$out/$t/findings/" "$out/$t/corpus" "fuzz/corpus/$t" \
        >"$out/$t.log" 2>&1 &
    pid[$t]=$!
done

failed=0
for t in "${targets[@]}"; do
    rc=0
    wait "${pid[$t]}" || rc=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$t.log")
    findings=$(find "$out/$t/findings" -type f | wc -l)
    if [ "$rc" -ne 0 ] || [ "$findings" -ne 0 ]; then
        echo "FAIL $t: exit $rc, $findings finding(s) in $out/$t/findings"
        grep -E "ERROR|SUMMARY|property failed|runtime error" "$out/$t.log" | head -5 || true
        failed=1
    else
        echo "ok   $t: ${runs:-?} executions in ${secs} s, nothing found"
    fi
done
exit $failed
