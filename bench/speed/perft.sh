#!/usr/bin/env bash
# Move-generator speed: perft 6 from the start position and perft 5 of Kiwipete with our perft
# tool (node totals checked against the published counts), then perft 6 from the start position
# side by side with Debian's stockfish ("go perft 6"), each timed from the command to the answer
# (start-ups left out), the two run in turn A B A B ..., and the median of the pairwise ratios
# (target: ours at most 1.5 times stockfish's).
# Usage: bench/speed/perft.sh [BUILD_DIR]   (default build; RUNS=N sets the side-by-side runs,
# default 5)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
runs=${RUNS:-5}
perft=$build/perft
stockfish=${STOCKFISH:-/usr/games/stockfish}
[ -x "$perft" ] || { echo "no perft tool at $perft (run make build)" >&2; exit 1; }

kiwipete="r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# perft DEPTH NAME EXPECTED FEN...: one run, the tool's own node total and speed.
ours() {
    local depth=$1 name=$2 expected=$3
    shift 3
    local out nodes nps status
    out=$("$perft" "$depth" "$@")
    nodes=$(sed -n 's/^Nodes searched: //p' <<<"$out")
    nps=$(sed -n 's/^Nodes\/second: //p' <<<"$out")
    status=ok
    [ "$nodes" = "$expected" ] || status="WRONG (expected $expected)"
    printf "%-22s %12s nodes  %6.1f Mnps  %s\n" "perft $depth $name" "$nodes" \
        "$(awk -v n="$nps" 'BEGIN { print n / 1e6 }')" "$status"
}

echo "== perft ($perft)"
ours 6 startpos 119060324 startpos
ours 5 kiwipete 193690690 "$kiwipete"

echo
echo "== perft 6 startpos, ours against stockfish ($runs runs each, in turn, from the command to the answer)"
if [ ! -x "$stockfish" ] && [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    apt-get install -y --no-install-recommends stockfish >/dev/null 2>&1 || true
fi
if [ ! -x "$stockfish" ]; then
    echo "no stockfish at $stockfish (apt-get install -y stockfish): comparison skipped"
    exit 0
fi
# Ours: the seconds its count took, from its own node total and speed (its start-up, about 20 ms,
# left out). Stockfish's: from "go perft" to its total, after its start-up.
ours_seconds() {
    "$perft" 6 startpos | awk '/^Nodes searched:/ { n = $3 } /^Nodes\/second:/ { s = $2 } END { printf "%.3f\n", n / s }'
}
theirs_seconds() { STOCKFISH=$stockfish bench/speed/stockfish_perft.sh 6 | sed -n 's/^Seconds: //p'; }
theirs_seconds >/dev/null  # warm-up, and a check that it answers
ours_seconds >/dev/null
a=() b=() r=()
for _ in $(seq "$runs"); do
    ta=$(ours_seconds)
    tb=$(theirs_seconds)
    a+=("$ta") b+=("$tb")
    r+=("$(awk -v x="$ta" -v y="$tb" 'BEGIN { printf "%.3f\n", x / y }')")
done
ma=$(printf "%s\n" "${a[@]}" | median)
mb=$(printf "%s\n" "${b[@]}" | median)
mr=$(printf "%s\n" "${r[@]}" | median)
printf "ours       %s s  (runs: %s)\n" "$ma" "${a[*]}"
printf "stockfish  %s s  (runs: %s)\n" "$mb" "${b[*]}"
printf "ratio ours/stockfish: %s (median of the pairwise ratios; target <= 1.5)\n" "$mr"
