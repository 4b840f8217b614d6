#!/usr/bin/env bash
# How the search scales with its threads: for each thread count, a fresh engine per position
# searches the same ten positions (nps.sh's, from the bench list) twice, once for a fixed time and
# once to a fixed depth, with a 64 MB table. Prints, per thread count, the mean nodes per second
# of the fixed-time searches (and its ratio to one thread) and the total time to reach the depth
# (and the speed-up that gives). Run it on a machine with at least as many idle cores as the
# largest count.
# Usage: bench/threads.sh [ENGINE]   (default build/ostrel; THREADS="1 2 4 8", MOVETIME=ms per
# position, default 2000; DEPTH, default 14)
set -euo pipefail
cd "$(dirname "$0")/.."
engine=${1:-build/ostrel}
counts=${THREADS:-1 2 4 8}
movetime=${MOVETIME:-2000}
depth=${DEPTH:-14}
[ -x "$engine" ] || { echo "no engine at $engine (run make build)" >&2; exit 1; }

positions=(
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 6 5"
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10"
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 w - - 4 11"
    "r2q1rk1/1b2bppp/p2ppn2/1p6/3NP3/1BN1B3/PPP2PPP/R2Q1RK1 w - - 0 12"
    "3r1rk1/p4ppp/1pn1b3/2p1P3/2P5/1PN1B3/P4PPP/3R1RK1 b - - 2 18"
    "2kr3r/ppp2ppp/2n5/2b1p3/4P1b1/2NP1N2/PPP3PP/R1B2K1R b - - 0 12"
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"
    "r2q1rk1/ppp2ppp/3bbn2/3p4/8/1B1P4/PPP2PPP/RNBQR1K1 w - - 0 1"
)

# search THREADS FEN GO: one fresh engine, one search; prints the last info line's nps and time.
search() {
    local threads=$1 fen=$2 go=$3 line last=""
    coproc ENG { exec "$engine" 2>/dev/null; }
    printf 'setoption name Threads value %s\nsetoption name Hash value 64\nisready\n' "$threads" >&"${ENG[1]}"
    while IFS= read -r line <&"${ENG[0]}"; do [ "$line" = readyok ] && break; done
    printf 'position fen %s\n%s\n' "$fen" "$go" >&"${ENG[1]}"
    while IFS= read -r line <&"${ENG[0]}"; do
        case $line in
        bestmove*) break ;;
        info*" nps "*) last=$line ;;
        esac
    done
    echo quit >&"${ENG[1]}"
    wait "$ENG_PID" 2>/dev/null || true
    awk '{ for (i = 1; i < NF; i++) { if ($i == "nps") n = $(i + 1); if ($i == "time") t = $(i + 1) } }
         END { print n + 0, t + 0 }' <<<"$last"
}

echo "== ${movetime} ms per position for the speed, depth $depth for the time, Hash 64, ${#positions[@]} positions"
printf "%-8s %12s %8s %14s %8s\n" threads "mean nps" ratio "ms to depth" speed-up
base_nps=0 base_ms=0
for t in $counts; do
    sum_nps=0 sum_ms=0
    for fen in "${positions[@]}"; do
        read -r nps _ < <(search "$t" "$fen" "go movetime $movetime")
        read -r _ ms < <(search "$t" "$fen" "go depth $depth")
        sum_nps=$((sum_nps + nps)) sum_ms=$((sum_ms + ms))
    done
    mean=$((sum_nps / ${#positions[@]}))
    [ "$base_nps" = 0 ] && base_nps=$mean base_ms=$sum_ms
    awk -v t="$t" -v n="$mean" -v b="$base_nps" -v ms="$sum_ms" -v bm="$base_ms" \
        'BEGIN { printf "%-8s %12d %8.2f %14d %8.2f\n", t, n, n / b, ms, bm / ms }'
done
