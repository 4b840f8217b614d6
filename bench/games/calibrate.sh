#!/usr/bin/env bash
# The UCI_Elo calibration: Ostrel with UCI_LimitStrength at each level against Debian's stockfish
# at the same UCI_Elo (stockfish's levels are calibrated on a public rating list), one thread each,
# every move checked by match.mjs's referee. Prints a table of Ostrel's score and the Elo
# difference per level, with its 95% error bar, and ends non-zero when Ostrel lost any game by an
# illegal move, a crash, a hang or the clock.
#
# Usage: bench/games/calibrate.sh [-l LEVEL,...] [-g GAMES] [-t BASE+INC] [-c N] [-b FILE] [-o DIR] [ENGINE]
#   -l  the levels (default 1400,1700,2000)
#   -g  games per level (default 100; colours alternate, each opening played twice)
#   -t  the clock (default 10+0.1)
#   -c  games at the same time, per level (default 2; the levels run side by side)
#   -b  the openings, one per line in match.mjs's form (default: bench/games/openings.txt)
#   -o  where the PGN and JSON files go (default build/calibrate)
#   ENGINE  default build/ostrel, brought up to date with make first
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
levels=1400,1700,2000
games=100
tc=10+0.1
concurrency=2
book=
out=$root/build/calibrate
while getopts "l:g:t:c:b:o:h" flag; do
    case $flag in
        l) levels=$OPTARG ;;
        g) games=$OPTARG ;;
        t) tc=$OPTARG ;;
        c) concurrency=$OPTARG ;;
        b) book=$(realpath "$OPTARG") ;;
        o) out=$OPTARG ;;
        *) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
engine=${1:-}
if [ -z "$engine" ]; then
    make -C "$root" build >/dev/null
    engine=$root/build/ostrel
fi
[ -x /usr/games/stockfish ] || { echo "calibrate.sh: /usr/games/stockfish is missing (apt-get install -y stockfish)" >&2; exit 2; }

# shellcheck source=referee.sh
. "$root/bench/games/referee.sh"
refereeReady

mkdir -p "$out"
IFS=',' read -r -a list <<<"$levels"
for elo in "${list[@]}"; do
    node "$referee" --quiet \
        -e "$engine" -n "Ostrel$elo" -o UCI_LimitStrength=true -o "UCI_Elo=$elo" \
        -e /usr/games/stockfish -n "Stockfish$elo" -o UCI_LimitStrength=true -o "UCI_Elo=$elo" \
        --each Hash=16 --each Threads=1 --tc "$tc" --games "$games" --concurrency "$concurrency" \
        ${book:+--openings "$book"} \
        --pgn "$out/elo-$elo.pgn" --json "$out/elo-$elo.json" >"$out/elo-$elo.log" 2>&1 &
done
wait

node - "$out" "${list[@]}" <<'EOF'
const fs = require("fs");
const [out, ...levels] = process.argv.slice(2);
let bad = 0;
const row = (...c) => console.log(c.map((x, i) => String(x).padStart(i ? 10 : 6)).join(""));
row("level", "games", "score", "percent", "elo", "95%", "faults");
for (const level of levels) {
    const d = JSON.parse(fs.readFileSync(`${out}/elo-${level}.json`, "utf8"));
    const me = `Ostrel${level}`;
    let points = 0, sq = 0, faults = 0;
    for (const g of d.games) {
        const p = g.result === "1/2-1/2" ? 0.5 : (g.result === "1-0") === (g.white === me) ? 1 : 0;
        points += p;
        sq += p * p;
        const loser = g.loser === "w" ? g.white : g.loser === "b" ? g.black : null;
        if (loser === me && ["illegal", "crash", "unresponsive", "time"].includes(g.lossType)) faults++;
    }
    const n = d.games.length, mean = points / n;
    const sd = Math.sqrt(Math.max(sq / n - mean * mean, 0) / n);
    const elo = (x) => -400 * Math.log10(1 / Math.min(Math.max(x, 1e-3), 1 - 1e-3) - 1);
    const bar = (elo(mean + 1.96 * sd) - elo(mean - 1.96 * sd)) / 2;
    bad += faults;
    row(level, n, points, (100 * mean).toFixed(1), elo(mean).toFixed(0), "+-" + bar.toFixed(0), faults);
}
process.exit(bad ? 1 : 0);
EOF
