#!/usr/bin/env bash
# How the search scales with its threads: for each thread count, a fresh engine per position
# searches the same ten positions (nps.sh's, from the bench list, in fresh_search.sh) twice, once
# for a fixed time and once to a fixed depth, with a 64 MB table. Prints, per thread count, the
# mean nodes per second of the fixed-time searches (and its ratio to one thread) and the total
# time to reach the depth (and the speed-up that gives). Run it on a machine with at least as
# many idle cores as the largest count.
# Usage: bench/speed/threads.sh [ENGINE]   (default build/ostrel; THREADS="1 2 4 8", MOVETIME=ms
# per position, default 2000; DEPTH, default 14)
set -euo pipefail
cd "$(dirname "$0")/../.."
engine=${1:-build/ostrel}
counts=${THREADS:-1 2 4 8}
movetime=${MOVETIME:-2000}
depth=${DEPTH:-14}
[ -x "$engine" ] || { echo "no engine at $engine (run make build)" >&2; exit 1; }

# shellcheck source=fresh_search.sh
. bench/speed/fresh_search.sh

echo "== ${movetime} ms per position for the speed, depth $depth for the time, Hash 64, ${#positions[@]} positions"
printf "%-8s %12s %8s %14s %8s\n" threads "mean nps" ratio "ms to depth" speed-up
base_nps=0 base_ms=0
for t in $counts; do
    sum_nps=0 sum_ms=0
    options=("setoption name Threads value $t" "setoption name Hash value 64")
    for fen in "${positions[@]}"; do
        read -r nps _ _ _ < <(freshSearch "$engine" "$fen" "go movetime $movetime" "${options[@]}")
        read -r _ ms _ _ < <(freshSearch "$engine" "$fen" "go depth $depth" "${options[@]}")
        sum_nps=$((sum_nps + nps)) sum_ms=$((sum_ms + ms))
    done
    mean=$((sum_nps / ${#positions[@]}))
    [ "$base_nps" = 0 ] && base_nps=$mean base_ms=$sum_ms
    awk -v t="$t" -v n="$mean" -v b="$base_nps" -v ms="$sum_ms" -v bm="$base_ms" \
        'BEGIN { printf "%-8s %12d %8.2f %14d %8.2f\n", t, n, n / b, ms, bm / ms }'
done
