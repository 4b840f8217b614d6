#!/usr/bin/env bash
# Complete games under real clocks: Ostrel against itself and against Debian's stockfish at a weak
# skill level (optionally glaurung and toga2 too), every move checked by the project's referee,
# bench/games/match.mjs. Prints match.mjs's per-game lines and summary, keeps the PGN, and ends non-zero when
# Ostrel lost any game by an illegal move, a crash, a hang or a time forfeit.
#
# Usage: bench/games/match.sh [options] [ENGINE]      (ENGINE defaults to build/ostrel, built if needed)
# Run bench/games/match.sh --help for the options.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

games=100
tc=5+0.05
concurrency=4
skill=3
opponents=self,stockfish
out=
engine_log=0
keep_logs=0
engine=
tolerance=

usage() {
    cat <<EOF
Usage: bench/games/match.sh [options] [ENGINE]

  ENGINE              the engine to test; default build/ostrel (configured as Release and
                      brought up to date with cmake first)
  -g, --games N       games against each opponent (default $games; colours alternate,
                      each opening of openings.txt played twice)
  -t, --tc BASE+INC   clock in seconds (default $tc)
  -c, --concurrency N games played at the same time (default $concurrency)
  -s, --skill N       stockfish "Skill Level", 0 to 20 (default $skill)
  -m, --opponents L   comma-separated list of self, stockfish, glaurung, toga2
                      (default $opponents); missing Debian engines are installed with apt-get
  -o, --out DIR       where the PGN, JSON and logs go (default: match-results beside ENGINE)
      --tolerance MS  clock overshoot allowed before a time forfeit (match.mjs default 50)
  -l, --engine-log    run Ostrel with -log, one file per process under OUT/logs
  -k, --keep-logs     keep the UCI traffic log even when every game ended cleanly
  -h, --help

The referee's npm packages are installed in bench/games on first use (npm ci).
EOF
}

while [ $# -gt 0 ]; do
    case $1 in
        -g|--games|-t|--tc|-c|--concurrency|-s|--skill|-m|--opponents|-o|--out|--tolerance)
            [ $# -ge 2 ] || { echo "match.sh: $1 needs a value" >&2; exit 2; } ;;
    esac
    case $1 in
        -g|--games) games=$2; shift 2 ;;
        -t|--tc) tc=$2; shift 2 ;;
        -c|--concurrency) concurrency=$2; shift 2 ;;
        -s|--skill) skill=$2; shift 2 ;;
        -m|--opponents) opponents=$2; shift 2 ;;
        -o|--out) out=$2; shift 2 ;;
        --tolerance) tolerance=$2; shift 2 ;;
        -l|--engine-log) engine_log=1; shift ;;
        -k|--keep-logs) keep_logs=1; shift ;;
        -h|--help) usage; exit 0 ;;
        -*) echo "match.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
        *) [ -z "$engine" ] || { echo "match.sh: more than one engine given" >&2; exit 2; }
           engine=$1; shift ;;
    esac
done

[[ $games =~ ^[1-9][0-9]*$ ]] || { echo "match.sh: --games wants a positive number, not \"$games\"" >&2; exit 2; }

# ---- the engine under test
if [ -z "$engine" ]; then
    build="$root/build"
    [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
    cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target ostrel
    engine="$build/ostrel"
fi
[ -x "$engine" ] || { echo "match.sh: no engine at $engine" >&2; exit 1; }
engine=$(cd "$(dirname "$engine")" && pwd)/$(basename "$engine")
enginedir=$(dirname "$engine")
out=${out:-$enginedir/match-results}
mkdir -p "$out"
out=$(cd "$out" && pwd)

# ---- the referee
# shellcheck source=referee.sh
. "$root/bench/games/referee.sh"
refereeReady

# ---- opponents
need_debian_engine() {  # $1 = package, $2 = program path
    [ -x "$2" ] && return 0
    echo "match.sh: installing $1" >&2
    local sudo=
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get install -y --no-install-recommends "$1" >&2 || { echo "match.sh: cannot install $1" >&2; exit 1; }
    [ -x "$2" ] || { echo "match.sh: $1 installed but $2 is missing" >&2; exit 1; }
}

# Games run from a copy, so a rebuild while they are played changes nothing halfway.
[ "$engine" -ef "$out/ostrel" ] || cp "$engine" "$out/ostrel"
engine="$out/ostrel"
ostrel_cmd=$engine
if [ "$engine_log" -eq 1 ]; then
    mkdir -p "$out/logs"
    # One log per engine process: the wrapper keeps its process id when it hands over to the engine.
    cat >"$out/ostrel-logged.sh" <<EOF
#!/bin/sh
exec "$engine" -log "$out/logs/ostrel-\$\$.log" "\$@"
EOF
    chmod +x "$out/ostrel-logged.sh"
    ostrel_cmd="$out/ostrel-logged.sh"
fi

args=(-e "$ostrel_cmd" -n Ostrel)
IFS=, read -r -a list <<<"$opponents"
for o in "${list[@]}"; do
    case $o in
        self) args+=(-e "$ostrel_cmd" -n Ostrel-2) ;;
        stockfish) need_debian_engine stockfish /usr/games/stockfish
                   args+=(-e /usr/games/stockfish -n "Stockfish-skill$skill" -o "Skill Level=$skill") ;;
        glaurung) need_debian_engine glaurung /usr/games/glaurung
                  args+=(-e /usr/games/glaurung -n Glaurung) ;;
        toga2) need_debian_engine toga2 /usr/games/toga2
               args+=(-e /usr/games/toga2 -n Toga2) ;;
        *) echo "match.sh: unknown opponent \"$o\" (self, stockfish, glaurung, toga2)" >&2; exit 2 ;;
    esac
done
[ ${#list[@]} -gt 0 ] || { echo "match.sh: no opponents" >&2; exit 2; }

pgn="$out/games.pgn" json="$out/games.json" ucilog="$out/uci.log"
rm -f "$pgn" "$json" "$ucilog" "$out"/logs/ostrel-*.log
extra=()
[ -z "$tolerance" ] || extra+=(--tolerance "$tolerance")

status=0
node "$referee" "${args[@]}" --gauntlet --each Hash=16 --each Threads=1 --tc "$tc" \
    --games "$games" --concurrency "$concurrency" --pgn "$pgn" --json "$json" --log "$ucilog" \
    ${extra[@]+"${extra[@]}"} || status=$?
if [ "$status" -ne 0 ] || [ ! -f "$json" ]; then
    echo "match.sh: match.mjs ended with status $status" >&2
    exit 1
fi

# ---- verdict: every game Ostrel lost other than over the board is a failure
verdict=0
node - "$json" "$((games * ${#list[@]}))" <<'EOF' || verdict=$?
const data = JSON.parse(require('fs').readFileSync(process.argv[2], 'utf8'));
const kinds = { illegal: 'illegal move', crash: 'crash', unresponsive: 'hang', time: 'time forfeit' };
const ours = (name) => name === 'Ostrel' || name === 'Ostrel-2';
const count = (pred) => Object.fromEntries(Object.keys(kinds).map((k) => [k, data.games.filter((g) => g.lossType === k && pred(g)).length]));
const loserName = (g) => (g.loser === 'w' ? g.white : g.black);
const mine = count((g) => ours(loserName(g)));
const theirs = count((g) => !ours(loserName(g)));
const fmt = (c) => Object.entries(kinds).map(([k, t]) => `${t} ${c[k]}`).join(', ');
const bad = data.games.filter((g) => (g.lossType && ours(loserName(g))) || g.result === '*');
console.log(`\nmatch.sh: ${data.games.length} games; Ostrel lost by ${fmt(mine)}`);
if (Object.values(theirs).some((n) => n)) console.log(`match.sh: opponents lost by ${fmt(theirs)}`);
for (const g of data.games.filter((x) => x.lossType || x.result === '*'))
  console.log(`  round ${g.round} ${g.white} - ${g.black} [${g.opening}] ${g.result}: ${g.reason}`);
const expected = +process.argv[3];
if (data.games.length !== expected) console.log(`match.sh: only ${data.games.length} of ${expected} games were played`);
process.exit(bad.length || data.games.length !== expected ? 1 : 0);
EOF

echo "PGN: $pgn"
if [ "$verdict" -ne 0 ]; then
    logs="UCI traffic in $ucilog"
    [ "$engine_log" -eq 0 ] || logs+=", engine logs in $out/logs"
    echo "match.sh: FAILED; $logs" >&2
    exit 1
fi
[ "$keep_logs" -eq 1 ] || [ "$engine_log" -eq 1 ] || rm -f "$ucilog"
exit 0
