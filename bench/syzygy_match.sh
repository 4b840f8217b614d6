#!/usr/bin/env bash
# What the Syzygy tables cost away from the endings: the same engine with SyzygyPath set and
# without, in games from the book (match.mjs's openings, each played twice with the colours
# reversed) under a real clock, and the search's speed in the bench's middlegames searched to a
# fixed depth both ways (where no position reaches the tables, the nodes must be the same).
#
# Usage: bench/syzygy_match.sh [-t TABLES] [-g GAMES] [--tc BASE+INC] [-c N] [-o DIR] [ENGINE]
#   TABLES  the folder of tables (default ../shared/syzygy beside the checkout, or beside the
#           folder of worktrees); GAMES default 400, the clock 10+0.1, N games at a time 4
#   ENGINE  default build/ostrel
# Environment: OSTREL_MATCH_TOOLS = the match.mjs folder to copy (default ../shared/tools);
# SPEED_RUNS = the speed runs each way (default 3); GAMES=0 measures the speed alone.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tables= games=400 tc=10+0.1 concurrency=4 out= engine=
while [ $# -gt 0 ]; do
    case $1 in
        -t) tables=$2; shift 2 ;;
        -g) games=$2; shift 2 ;;
        --tc) tc=$2; shift 2 ;;
        -c) concurrency=$2; shift 2 ;;
        -o) out=$2; shift 2 ;;
        -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
        -*) echo "syzygy_match.sh: unknown option $1" >&2; exit 2 ;;
        *) engine=$1; shift ;;
    esac
done

for candidate in "$root/../shared/syzygy" "$root/../../shared/syzygy"; do
    [ -n "$tables" ] || [ ! -f "$candidate/KBNvK.rtbw" ] || tables=$(cd "$candidate" && pwd)
done
[ -n "$tables" ] && [ -d "$tables" ] || { echo "syzygy_match.sh: no folder of tables (-t TABLES)" >&2; exit 1; }
tables=$(cd "$tables" && pwd)
engine=${engine:-$root/build/ostrel}
[ -x "$engine" ] || { echo "syzygy_match.sh: no engine at $engine (make build)" >&2; exit 1; }
out=${out:-$(dirname "$engine")/syzygy-match}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cp "$engine" "$out/ostrel"
engine="$out/ostrel"

# ---- speed: the bench's middlegames (its positions 9 to 15), depth 13, with and without tables
fens=$(sed -n 's/^ *"\(.*\)",$/\1/p' "$root/src/search/bench.h" | sed -n '9,15p')
search() {  # search PATH: "nodes nps cpu-nps" summed over the positions, from one engine, the
            # table cleared before each; cpu-nps counts the engine's own processor time, which a
            # loaded machine disturbs less than the clock
    local path=$1 nodes=0 ms=0 line last ticks
    coproc ENGINE { exec "$engine" 2>/dev/null; }
    printf 'setoption name SyzygyPath value %s\nsetoption name Hash value 16\n' "$path" >&"${ENGINE[1]}"
    while IFS= read -r fen; do
        printf 'setoption name Clear Hash\nposition fen %s\ngo depth 13\n' "$fen" >&"${ENGINE[1]}"
        while IFS= read -r line <&"${ENGINE[0]}"; do
            case $line in
                "info depth "*" nodes "*) last=$line ;;
                bestmove*) break ;;
            esac
        done
        nodes=$((nodes + $(sed 's/.* nodes \([0-9]*\).*/\1/' <<<"$last")))
        ms=$((ms + $(sed 's/.* time \([0-9]*\).*/\1/' <<<"$last")))
    done <<<"$fens"
    # User and system time, fields 14 and 15 of the process's stat line, in clock ticks.
    ticks=$(awk '{print $14 + $15}' "/proc/$ENGINE_PID/stat" 2>/dev/null || echo 0)
    echo quit >&"${ENGINE[1]}"
    wait "$ENGINE_PID" 2>/dev/null || true
    echo "$nodes $((nodes * 1000 / (ms > 0 ? ms : 1))) $((ticks > 0 ? nodes * $(getconf CLK_TCK) / ticks : 0))"
}
runs=${SPEED_RUNS:-3}
echo "== speed in $(wc -l <<<"$fens") middlegames at depth 13, $runs runs each way, taking turns"
for run in $(seq "$runs"); do
    read -r n0 s0 c0 < <(search "<empty>")
    read -r n1 s1 c1 < <(search "$tables")
    echo "run $run: without tables $n0 nodes, $s0 nps ($c0 by processor time); with tables $n1 nodes, $s1 nps ($c1)"
    [ "$n0" = "$n1" ] || echo "syzygy_match.sh: the node counts differ" >&2
done
[ "${GAMES:-1}" != 0 ] || exit 0

# ---- games
tools_src=${OSTREL_MATCH_TOOLS:-}
for candidate in "$root/../shared/tools" "$root/../../shared/tools"; do
    [ -n "$tools_src" ] || [ ! -f "$candidate/match.mjs" ] || tools_src=$candidate
done
[ -f "$tools_src/match.mjs" ] || { echo "syzygy_match.sh: no match.mjs (OSTREL_MATCH_TOOLS)" >&2; exit 1; }
tools="$out/match-tools"
if [ ! -d "$tools/node_modules/chess.js" ] || ! cmp -s "$tools_src/match.mjs" "$tools/match.mjs"; then
    rm -rf "$tools" && mkdir -p "$tools" && cp -r "$tools_src"/. "$tools"/ && chmod -R u+w "$tools"
    (cd "$tools" && npm install --no-audit --no-fund --loglevel=error)
fi
echo "== $games games at $tc, $concurrency at a time"
node "$tools/match.mjs" -e "$engine" -n Syzygy -o "SyzygyPath=$tables" -e "$engine" -n Plain \
    --each Hash=16 --each Threads=1 --tc "$tc" --games "$games" --concurrency "$concurrency" \
    --pgn "$out/games.pgn" --json "$out/games.json" --quiet
