#!/usr/bin/env bash
# Builds the records fuzzer in <build-dir> (clang sub-build, see CMakeLists.txt here)
# and runs it for <seconds>, starting from the seed corpus in corpus/ and from what
# earlier runs in the same build folder found. Prints the executions per second and
# in total; fails on the first crash, sanitizer report or broken reading promise,
# leaving the input in <build-dir>/artifacts/.
#
#   tests/fuzz/run-fuzzer.sh build-fuzz 60
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: run-fuzzer.sh <build-dir> [seconds]}
seconds=${2:-60}

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j 4

mkdir -p "$build/corpus" "$build/artifacts"
log="$build/fuzz.log"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
"$build/quorvel_records_fuzzer" -max_total_time="$seconds" -max_len=16384 -timeout=10 \
    -dict="$build/records.dict" -artifact_prefix="$build/artifacts/" -print_final_stats=1 \
    "$build/corpus" "$here/corpus" >"$log" 2>&1 || status=$?

executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
if (( status != 0 )); then
    tail -n 60 "$log"
    echo "Records fuzzer FAILED (exit $status); input kept in $build/artifacts/, full log $log"
    exit "$status"
fi
grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)' "$log" || true
echo "Records fuzzer: ${executions:-?} executions in ${seconds} s, ${rate:-?} per second," \
    "$(find "$build/corpus" -type f | wc -l) inputs in the working corpus"
