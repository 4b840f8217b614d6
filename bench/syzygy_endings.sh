#!/usr/bin/env bash
# Endings of three and four men (bench/syzygy_endings.txt) played out against Debian's stockfish,
# both engines with the Syzygy tables, every move checked by match.mjs's chess.js referee (which
# draws a game by the fifty-move rule as a GUI does). Each position is played twice, the engine
# taking each side once, and each stands in the file with its colours reversed too. What each
# position is worth comes from Debian's fathom prober: the engine must win every won one it
# plays the winning side of, and lose no drawn one; no illegal move, crash, hang or forfeit.
#
# Usage: bench/syzygy_endings.sh [-t TABLES] [-m MS] [-c N] [-o DIR] [--without] [ENGINE]
#   TABLES  the folder of tables (default ../shared/syzygy beside the checkout, or beside the
#           folder of worktrees)
#   MS      milliseconds per move (default 300); N games at a time (default 4)
#   --without  the engine plays without the tables (stockfish keeps them), for comparison
#   ENGINE  default build/ostrel
# Environment: OSTREL_MATCH_TOOLS = the match.mjs folder to copy (default ../shared/tools).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tables= movetime=300 concurrency=4 out= engine= without=0
while [ $# -gt 0 ]; do
    case $1 in
        -t) tables=$2; shift 2 ;;
        -m) movetime=$2; shift 2 ;;
        -c) concurrency=$2; shift 2 ;;
        -o) out=$2; shift 2 ;;
        --without) without=1; shift ;;
        -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
        -*) echo "syzygy_endings.sh: unknown option $1" >&2; exit 2 ;;
        *) engine=$1; shift ;;
    esac
done

for candidate in "$root/../shared/syzygy" "$root/../../shared/syzygy"; do
    [ -n "$tables" ] || [ ! -f "$candidate/KBNvK.rtbw" ] || tables=$(cd "$candidate" && pwd)
done
[ -n "$tables" ] && [ -d "$tables" ] || { echo "syzygy_endings.sh: no folder of tables (-t TABLES)" >&2; exit 1; }
tables=$(cd "$tables" && pwd)
engine=${engine:-$root/build/ostrel}
[ -x "$engine" ] || { echo "syzygy_endings.sh: no engine at $engine (make build)" >&2; exit 1; }
[ -x /usr/games/stockfish ] || { echo "syzygy_endings.sh: needs stockfish (apt-get install -y stockfish)" >&2; exit 1; }
[ -x /usr/games/fathom ] || { echo "syzygy_endings.sh: needs fathom (apt-get install -y fathom)" >&2; exit 1; }
out=${out:-$(dirname "$engine")/syzygy-endings}
mkdir -p "$out"
out=$(cd "$out" && pwd)

# The runner: a private copy of match.mjs with chess.js beside it.
tools_src=${OSTREL_MATCH_TOOLS:-}
for candidate in "$root/../shared/tools" "$root/../../shared/tools"; do
    [ -n "$tools_src" ] || [ ! -f "$candidate/match.mjs" ] || tools_src=$candidate
done
[ -f "$tools_src/match.mjs" ] || { echo "syzygy_endings.sh: no match.mjs (OSTREL_MATCH_TOOLS)" >&2; exit 1; }
tools="$out/match-tools"
if [ ! -d "$tools/node_modules/chess.js" ] || ! cmp -s "$tools_src/match.mjs" "$tools/match.mjs"; then
    rm -rf "$tools" && mkdir -p "$tools" && cp -r "$tools_src"/. "$tools"/ && chmod -R u+w "$tools"
    (cd "$tools" && npm install --no-audit --no-fund --loglevel=error)
fi

# What the tables make of each position: "1-0", "0-1" or "1/2-1/2", by its name.
values="$out/values.txt"
grep -v '^#' "$root/bench/syzygy_endings.txt" | while IFS=';' read -r fen name; do
    printf '%s\t%s\n' "$(echo "$name" | sed 's/^ *//')" "$(/usr/games/fathom --test --path="$tables" "$fen")"
done >"$values"

cp "$engine" "$out/ostrel"
positions=$(grep -vc '^#' "$root/bench/syzygy_endings.txt")
ostrel_tables=$tables
[ "$without" = 0 ] || ostrel_tables="<empty>"
node "$tools/match.mjs" -e "$out/ostrel" -n Ostrel -o "SyzygyPath=$ostrel_tables" \
    -e /usr/games/stockfish -n Stockfish -o "SyzygyPath=$tables" \
    --each Hash=16 --each Threads=1 --movetime "$movetime" --openings "$root/bench/syzygy_endings.txt" \
    --games $((2 * positions)) --concurrency "$concurrency" --pgn "$out/games.pgn" --json "$out/games.json"

node - "$out/games.json" "$values" <<'EOF'
const fs = require('fs');
const data = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const value = Object.fromEntries(fs.readFileSync(process.argv[3], 'utf8').trim().split('\n').map((l) => l.split('\t')));
const score = { '1-0': 1, '0-1': -1, '1/2-1/2': 0 };
let failed = 0;
const tally = { won: [0, 0], held: [0, 0], defended: [0, 0] };
console.log('\nposition                              Ostrel  worth    result   plies');
for (const g of data.games) {
  const side = g.white === 'Ostrel' ? 1 : -1;
  const worth = score[value[g.opening]] * side;  // for Ostrel: 1 won, 0 drawn, -1 lost
  const got = score[g.result] === undefined ? null : score[g.result] * side;
  // A loss other than over the board fails whatever the position was worth.
  const forfeit = g.lossType && g.loser === (side === 1 ? 'w' : 'b');
  const ok = got !== null && !forfeit && got >= worth;
  const kind = worth === 1 ? 'won' : worth === 0 ? 'held' : 'defended';
  tally[kind][0]++;
  if (got !== null && (worth < 0 ? got < 0 : got >= worth)) tally[kind][1]++;
  const bad = forfeit || got === null || (!ok && worth >= 0);
  if (bad) failed++;
  console.log(`${g.opening.padEnd(38)}${(side === 1 ? 'white' : 'black').padEnd(8)}${value[g.opening].padEnd(9)}` +
              `${g.result.padEnd(9)}${String(g.plies).padStart(5)}${bad ? '  FAILED' : ''}  ${g.reason}`);
}
console.log(`\nwon ${tally.won[1]} of ${tally.won[0]} won positions, held ${tally.held[1]} of ${tally.held[0]} drawn ones; ` +
            `stockfish won ${tally.defended[1]} of the ${tally.defended[0]} lost ones`);
process.exit(failed ? 1 : 0);
EOF
