#!/usr/bin/env bash
# Runs Debian's stockfish on "go perft DEPTH" and prints its node total and the seconds from the
# command to the answer: the reference that bench/speed/perft.sh times our perft against. Its
# start-up (the network it loads) is over before the clock starts: "isready" is answered first.
# Stockfish ends at the end of its input, so its input is held open until the count has come
# back, and then it is told to quit.
# Usage: bench/speed/stockfish_perft.sh DEPTH [FEN]   (default: the start position)
set -euo pipefail
depth=${1:?usage: $0 DEPTH [FEN]}
fen=${2:-}
engine=${STOCKFISH:-/usr/games/stockfish}
[ -x "$engine" ] || { echo "no stockfish at $engine (apt-get install -y stockfish)" >&2; exit 1; }

coproc SF { exec "$engine" 2>/dev/null; }
pid=$SF_PID
if [ -n "$fen" ]; then echo "position fen $fen" >&"${SF[1]}"; else echo "position startpos" >&"${SF[1]}"; fi
echo "isready" >&"${SF[1]}"
while IFS= read -r line <&"${SF[0]}"; do
    [ "$line" = readyok ] && break
done
start=$EPOCHREALTIME
echo "go perft $depth" >&"${SF[1]}"
nodes=""
while IFS= read -r line <&"${SF[0]}"; do
    case $line in
    "Nodes searched:"*) nodes=${line#Nodes searched: }; break ;;
    esac
done
end=$EPOCHREALTIME
echo quit >&"${SF[1]}"
wait "$pid" 2>/dev/null || true
[ -n "$nodes" ] || { echo "stockfish gave no node count" >&2; exit 1; }
echo "Nodes searched: $nodes"
awk -v a="$start" -v b="$end" 'BEGIN { printf "Seconds: %.3f\n", b - a }'
