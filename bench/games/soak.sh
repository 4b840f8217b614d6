#!/usr/bin/env bash
# The soak: refereed games at every kind of limit a GUI uses, against itself, a weak stockfish,
# glaurung and toga2, some with pondering on, some with the sanitizer build. Every move is checked
# by the project's referee (bench/games/match.mjs); the table at the end gives, per phase, the games played and the
# games Ostrel lost by an illegal move, a crash, a hang or a time forfeit. Ends non-zero when there
# was any such loss.
#
# Usage: bench/games/soak.sh [-p PHASE,...] [-c N] [-x FACTOR] [-o DIR] [-r ENGINE] [-s ENGINE]
#   -p  the phases to play (default all; names in the table below); -l lists them
#   -c  games at the same time (default 6; a ponder game keeps two engines busy). The 1+0.01 and
#       movetime 100 phases want one at a time: the referee's lag grows with its games, and a
#       reply 50 ms late there is a lost game.
#   -x  multiply every phase's game count by FACTOR (e.g. 0.1 for a quick look)
#   -o  where the PGN and JSON files go (default build/soak)
#   -r, -s  the Release and the sanitizer engine to play; by default build/ostrel and
#       build-asan/ostrel, brought up to date with make first
# Debian's stockfish, glaurung and toga2 must be installed.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# name | build | games per opponent | match.mjs limit and options
phases=(
    "blitz-1|release|100|--tc 1+0.01"
    "blitz-1-ponder|release|50|--tc 1+0.01 --ponder --each Ponder=true"
    "blitz-5|release|40|--tc 5+0.05"
    "blitz-5-ponder|release|30|--tc 5+0.05 --ponder --each Ponder=true"
    "rapid-10|release|30|--tc 10+0.1"
    "rapid-10-ponder|release|25|--tc 10+0.1 --ponder --each Ponder=true"
    "moves-40-in-10|release|30|--tc 40/10+0"
    "movetime-100|release|55|--movetime 100"
    "depth-8|release|65|--depth 8"
    "asan-blitz-5|asan|40|--tc 5+0.05"
    "asan-blitz-5-ponder|asan|20|--tc 5+0.05 --ponder --each Ponder=true"
    "asan-movetime-100|asan|20|--movetime 100"
)

selected=all
concurrency=6
factor=1
out=$root/build/soak
release=
sanitizer=
while getopts "p:c:x:o:r:s:lh" flag; do
    case $flag in
        p) selected=$OPTARG ;;
        c) concurrency=$OPTARG ;;
        x) factor=$OPTARG ;;
        o) out=$OPTARG ;;
        r) release=$OPTARG ;;
        s) sanitizer=$OPTARG ;;
        l) for p in "${phases[@]}"; do IFS='|' read -r n b g l <<<"$p"; printf '%-22s %-8s %3s x4  %s\n' "$n" "$b" "$g" "$l"; done; exit 0 ;;
        *) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
    esac
done

for engine in /usr/games/stockfish /usr/games/glaurung /usr/games/toga2; do
    [ -x "$engine" ] || { echo "soak.sh: $engine is missing (apt-get install -y $(basename "$engine"))" >&2; exit 2; }
done

# shellcheck source=referee.sh
. "$root/bench/games/referee.sh"
refereeReady

mkdir -p "$out"
for p in "${phases[@]}"; do
    IFS='|' read -r name build games limit <<<"$p"
    [ "$selected" = all ] || [[ ",$selected," == *",$name,"* ]] || continue
    if [ "$build" = asan ]; then
        engine=$sanitizer
        [ -n "$engine" ] || { make -C "$root" asan >/dev/null; engine=$root/build-asan/ostrel; }
    else
        engine=$release
        [ -n "$engine" ] || { make -C "$root" build >/dev/null; engine=$root/build/ostrel; }
    fi
    games=$(awk -v g="$games" -v f="$factor" 'BEGIN { n = int(g * f + 0.5); if (n < 2) n = 2; print n + n % 2 }')
    echo "== $name: $games games against each opponent, $limit ($build build)"
    # shellcheck disable=SC2086  # the limit is several words on purpose
    node "$referee" --gauntlet --quiet \
        -e "$engine" -n Ostrel \
        -e "$engine" -n Ostrel-B \
        -e /usr/games/stockfish -n Stockfish -o "Skill Level=3" \
        -e /usr/games/glaurung -n Glaurung \
        -e /usr/games/toga2 -n Toga2 \
        --each Hash=16 --each Threads=1 $limit --games "$games" --concurrency "$concurrency" \
        --shuffle 1 --pgn "$out/$name.pgn" --json "$out/$name.json" | sed -n '/==== Summary/,$p'
done

# The table: Ostrel's losses by kind (both names in the self-play games are Ostrel).
node - "$out" "${phases[@]}" <<'EOF'
const fs = require("fs");
const [out, ...phases] = process.argv.slice(2);
let bad = 0, total = 0;
const row = (...c) => console.log(c.map((x, i) => String(x).padStart(i ? 8 : 22)).join(""));
console.log("");
row("phase", "games", "illegal", "crash", "hang", "time");
for (const p of phases) {
    const name = p.split("|")[0];
    const file = `${out}/${name}.json`;
    if (!fs.existsSync(file)) continue;
    const d = JSON.parse(fs.readFileSync(file, "utf8"));
    const games = d.games.length;
    const loss = { illegal: 0, crash: 0, unresponsive: 0, time: 0 };
    for (const g of d.games) {
        const loser = g.loser === "w" ? g.white : g.loser === "b" ? g.black : null;
        if (loser && loser.startsWith("Ostrel") && g.lossType in loss) loss[g.lossType]++;
    }
    total += games;
    bad += loss.illegal + loss.crash + loss.unresponsive + loss.time;
    row(name, games, loss.illegal, loss.crash, loss.unresponsive, loss.time);
}
console.log(`${total} games, ${bad} lost by Ostrel to an illegal move, a crash, a hang or the clock`);
process.exit(bad ? 1 : 0);
EOF
