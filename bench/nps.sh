#!/usr/bin/env bash
# Search speed against Debian's glaurung: each engine, started afresh for every position, searches
# the same ten positions (from the bench list) for the same fixed time in one thread with a
# 32 MB table; the figure is the nodes per second of the last info line with "nps" before
# "bestmove". Prints both figures per position, the ratio ours/glaurung per position and of the
# means (target >= 2.0), and our engine's resident memory after each search (target < 45 MB).
# Usage: bench/nps.sh [ENGINE]   (default build/ostrel; MOVETIME=ms per position, default 2000)
set -euo pipefail
cd "$(dirname "$0")/.."
ours=${1:-build/ostrel}
glaurung=${GLAURUNG:-/usr/games/glaurung}
movetime=${MOVETIME:-2000}
[ -x "$ours" ] || { echo "no engine at $ours (run make build)" >&2; exit 1; }
if [ ! -x "$glaurung" ] && [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    apt-get install -y --no-install-recommends glaurung >/dev/null 2>&1 || true
fi
have_glaurung=1
[ -x "$glaurung" ] || { echo "no glaurung at $glaurung (apt-get install -y glaurung): ours only"; have_glaurung=0; }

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

# search ENGINE FEN OPTION-LINES...: one fresh engine, one search; prints "nps rss_kb hwm_kb".
search() {
    local engine=$1 fen=$2
    shift 2
    coproc ENG { exec "$engine" 2>/dev/null; }
    local pid=$ENG_PID line last="" rss=0 hwm=0
    echo uci >&"${ENG[1]}"
    local opt
    for opt in "$@"; do echo "$opt" >&"${ENG[1]}"; done
    echo isready >&"${ENG[1]}"
    while IFS= read -r line <&"${ENG[0]}"; do [ "$line" = readyok ] && break; done
    echo "position fen $fen" >&"${ENG[1]}"
    echo "go movetime $movetime" >&"${ENG[1]}"
    while IFS= read -r line <&"${ENG[0]}"; do
        case $line in
        bestmove*) break ;;
        info*" nps "*) last=$line ;;
        esac
    done
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
    hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
    echo quit >&"${ENG[1]}"
    wait "$pid" 2>/dev/null || true
    local nps
    nps=$(awk '{ for (i = 1; i < NF; i++) if ($i == "nps") { print $(i + 1); exit } }' <<<"$last")
    echo "${nps:-0} $rss $hwm"
}

echo "== search speed, ${movetime} ms per position, 1 thread, Hash 32 (nps from each engine's last info line)"
printf "%-3s %11s %11s %7s %9s %9s  %s\n" "#" "ours nps" "glaurung" "ratio" "RSS MB" "HWM MB" "position"
sum_o=0 sum_g=0 logsum=0 n=0 max_rss=0 max_hwm=0
for fen in "${positions[@]}"; do
    n=$((n + 1))
    read -r nps_o rss hwm < <(search "$ours" "$fen" "setoption name Hash value 32")
    nps_g=0
    if [ "$have_glaurung" = 1 ]; then
        read -r nps_g _ _ < <(search "$glaurung" "$fen" "setoption name Threads value 1" \
            "setoption name Hash value 32" "setoption name OwnBook value false")
    fi
    ratio=$(awk -v a="$nps_o" -v b="$nps_g" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
    printf "%-3s %11s %11s %7s %9.1f %9.1f  %s\n" "$n" "$nps_o" "$nps_g" "$ratio" \
        "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')" "$(awk -v k="$hwm" 'BEGIN { print k / 1024 }')" "$fen"
    sum_o=$((sum_o + nps_o)) sum_g=$((sum_g + nps_g))
    [ "$rss" -gt "$max_rss" ] && max_rss=$rss
    [ "$hwm" -gt "$max_hwm" ] && max_hwm=$hwm
    logsum=$(awk -v s="$logsum" -v a="$nps_o" -v b="$nps_g" 'BEGIN { print (b > 0 && a > 0) ? s + log(a / b) : s }')
done
echo
printf "mean nps: ours %d, glaurung %d\n" $((sum_o / n)) $((sum_g / n))
if [ "$have_glaurung" = 1 ]; then
    awk -v a="$sum_o" -v b="$sum_g" -v l="$logsum" -v n="$n" \
        'BEGIN { printf "ratio ours/glaurung: %.2f of the means, %.2f geometric mean of the positions (target >= 2.0)\n", a / b, exp(l / n) }'
fi
awk -v r="$max_rss" -v h="$max_hwm" \
    'BEGIN { printf "our resident memory after a search, Hash 32: VmRSS %.1f MB, VmHWM %.1f MB at most (target < 45 MB)\n", r / 1024, h / 1024 }'
