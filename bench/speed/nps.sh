#!/usr/bin/env bash
# Search speed against Debian's glaurung: each engine, started afresh for every position, searches
# the same ten positions (from the bench list) for the same fixed time in one thread with a
# 32 MB table; the figure is the nodes per second of the last info line with "nps" before
# "bestmove". Prints both figures per position, the ratio ours/glaurung per position and of the
# means (target >= 2.0), and our engine's resident memory after each search (target < 45 MB).
# Usage: bench/speed/nps.sh [ENGINE]   (default build/ostrel; MOVETIME=ms per position,
# default 2000)
set -euo pipefail
cd "$(dirname "$0")/../.."
ours=${1:-build/ostrel}
glaurung=${GLAURUNG:-/usr/games/glaurung}
movetime=${MOVETIME:-2000}
[ -x "$ours" ] || { echo "no engine at $ours (run make build)" >&2; exit 1; }
if [ ! -x "$glaurung" ] && [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    apt-get install -y --no-install-recommends glaurung >/dev/null 2>&1 || true
fi
have_glaurung=1
[ -x "$glaurung" ] || { echo "no glaurung at $glaurung (apt-get install -y glaurung): ours only"; have_glaurung=0; }

# shellcheck source=fresh_search.sh
. bench/speed/fresh_search.sh

echo "== search speed, ${movetime} ms per position, 1 thread, Hash 32 (nps from each engine's last info line)"
printf "%-3s %11s %11s %7s %9s %9s  %s\n" "#" "ours nps" "glaurung" "ratio" "RSS MB" "HWM MB" "position"
sum_o=0 sum_g=0 logsum=0 n=0 max_rss=0 max_hwm=0
for fen in "${positions[@]}"; do
    n=$((n + 1))
    read -r nps_o _ rss hwm < <(freshSearch "$ours" "$fen" "go movetime $movetime" "setoption name Hash value 32")
    nps_g=0
    if [ "$have_glaurung" = 1 ]; then
        read -r nps_g _ _ _ < <(freshSearch "$glaurung" "$fen" "go movetime $movetime" "setoption name Threads value 1" \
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
