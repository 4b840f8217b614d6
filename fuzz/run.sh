#!/usr/bin/env bash
# Runs every fuzz target (or the ones named) for a bounded time, all at once, each on a working
# copy of its corpus: new inputs go to BUILD/corpus/NAME, fuzz/corpus/NAME is only read. A fault
# leaves its input as BUILD/artifacts/NAME-crash-... (or -timeout-, -oom-), the whole report in
# BUILD/logs/NAME.log, and makes the script fail. Prints the executions of every target.
# Usage: fuzz/run.sh BUILD_DIR SECONDS [NAME...]     (NAME as in fuzz/NAME.cpp)
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: fuzz/run.sh BUILD_DIR SECONDS [NAME...]}
seconds=${2:?usage: fuzz/run.sh BUILD_DIR SECONDS [NAME...]}
shift 2
if [ $# -gt 0 ]; then
    names=("$@")
else
    names=()
    for source in fuzz/*.cpp; do names+=("$(basename "$source" .cpp)"); done
fi

mkdir -p "$build/artifacts" "$build/logs"
pids=()
for name in "${names[@]}"; do
    program="$build/fuzz_$name"
    [ -x "$program" ] || { echo "no fuzz program $program (build the target fuzzers)" >&2; exit 1; }
    mkdir -p "$build/corpus/$name"
    options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096
             -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-")
    [ -f "fuzz/$name.dict" ] && options+=(-dict="fuzz/$name.dict")
    "$program" "${options[@]}" "$build/corpus/$name" "fuzz/corpus/$name" >"$build/logs/$name.log" 2>&1 &
    pids+=($!)
done

failed=0
for i in "${!names[@]}"; do
    name=${names[$i]}
    wait "${pids[$i]}"
    status=$?
    log="$build/logs/$name.log"
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
    if [ "$status" -eq 0 ]; then
        printf '%-20s %12s executions  %8s per second  corpus %s\n' "$name" "${runs:-?}" "${speed:-?}" \
            "$(find "$build/corpus/$name" -type f | wc -l)"
    else
        failed=1
        printf '%-20s FAULT (status %d), see %s\n' "$name" "$status" "$log"
        grep -E '^(==[0-9]+==ERROR|SUMMARY|fuzz check failed|[^ ]+: runtime error)' "$log" | head -n 5
        grep -E '^artifact_prefix|Test unit written to' "$log" | tail -n 1
    fi
done
exit "$failed"
