#!/usr/bin/env bash
# Two personalities of the same binary against each other under real clocks, refereed by
# bench/games/match.mjs, from the openings of bench/games/openings.txt each followed by random
# plies of a deal no data generation used, every opening played with both colours. A personality is
# a name the engine has built in (builtin, tuned, strong) or a personality file. Prints match.mjs's
# summary (Elo with its 95% interval, or the sequential test's verdict with --sprt, and each side's
# average depth), keeps the PGN and JSON, and ends non-zero when either side lost a game by an
# illegal move, a crash, a hang or a time forfeit.
#
# Usage: bench/games/personality_match.sh [options] NEW OLD   (NEW first: Elo is NEW's)
# Run with --help for the options.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

games=2000
tc=10+0.1
concurrency=5
deal=9001
plies=8
sprt=
out=
engine=

usage() {
    cat <<EOF
Usage: bench/games/personality_match.sh [options] NEW OLD

  NEW, OLD            builtin, tuned, strong (the Personality option), or a personality file
  -e, --engine FILE   the engine (default build/ostrel, brought up to date first)
  -g, --games N       games at most (default $games; even: each opening with both colours)
  -t, --tc BASE+INC   clock in seconds (default $tc)
  -c, --concurrency N games at once (default $concurrency)
  -d, --deal N        the random plies' deal (default $deal; the data's deals are 1001 and up)
  -p, --plies N       random plies after the book's moves (default $plies)
  -s, --sprt E0,E1    stop once the sequential test decides between Elo E0 and E1
  -o, --out DIR       where the openings, PGN and JSON go (default build/personality-match)
  -h, --help
EOF
}

names=()
while [ $# -gt 0 ]; do
    case $1 in
        -e|--engine|-g|--games|-t|--tc|-c|--concurrency|-d|--deal|-p|--plies|-s|--sprt|-o|--out)
            [ $# -ge 2 ] || { echo "personality_match.sh: $1 needs a value" >&2; exit 2; } ;;
    esac
    case $1 in
        -e|--engine) engine=$2; shift 2 ;;
        -g|--games) games=$2; shift 2 ;;
        -t|--tc) tc=$2; shift 2 ;;
        -c|--concurrency) concurrency=$2; shift 2 ;;
        -d|--deal) deal=$2; shift 2 ;;
        -p|--plies) plies=$2; shift 2 ;;
        -s|--sprt) sprt=$2; shift 2 ;;
        -o|--out) out=$2; shift 2 ;;
        -h|--help) usage; exit 0 ;;
        -*) echo "personality_match.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
        *) names+=("$1"); shift ;;
    esac
done
[ ${#names[@]} = 2 ] || { echo "personality_match.sh: give two personalities, NEW and OLD" >&2; usage >&2; exit 2; }
[[ $games =~ ^[1-9][0-9]*$ ]] && [ $((games % 2)) = 0 ] ||
    { echo "personality_match.sh: --games wants an even positive number, not \"$games\"" >&2; exit 2; }

if [ -z "$engine" ]; then
    [ -f "$root/build/CMakeCache.txt" ] || cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release
    cmake --build "$root/build" -j 4 --target ostrel >/dev/null
    engine=$root/build/ostrel
fi
[ -x "$engine" ] || { echo "personality_match.sh: no engine at $engine" >&2; exit 1; }
out=${out:-$root/build/personality-match}
mkdir -p "$out"
out=$(cd "$out" && pwd)
# Games run from a copy, so that a rebuild while they are played changes nothing halfway; so do
# the personality files, which a later test may rewrite.
cp "$engine" "$out/ostrel.new" && mv "$out/ostrel.new" "$out/ostrel"
engine=$out/ostrel

# The engine's options for a personality, and its name in the games: a built-in one by name, a
# file by its path (copied beside the games).
sides=()
for i in 0 1; do
    p=${names[$i]}
    case $p in
        builtin|tuned|strong) sides+=(-e "$engine" -n "$p" -o "Personality=$p") ;;
        *)
            [ -f "$p" ] || { echo "personality_match.sh: no personality file $p" >&2; exit 1; }
            name=$(basename "$p" .txt)
            [ "$i" = 1 ] && [ "$name" = "$(basename "${names[0]}" .txt)" ] && name=$name-old
            cp "$p" "$out/$name.txt"
            sides+=(-e "$engine" -n "$name" -o "personalityFile=$out/$name.txt") ;;
    esac
done

# shellcheck source=referee.sh
. "$root/bench/games/referee.sh"
refereeReady

node "$root/bench/games/openings.mjs" "$root/bench/games/openings.txt" $((games / 2)) "$plies" "$deal" >"$out/openings.txt"

extra=()
[ -z "$sprt" ] || extra+=(--sprt "$sprt")
status=0
node "$referee" "${sides[@]}" --each Hash=32 --each Threads=1 --tc "$tc" --games "$games" \
    --openings "$out/openings.txt" --concurrency "$concurrency" --quiet \
    --pgn "$out/games.pgn" --json "$out/games.json" ${extra[@]+"${extra[@]}"} || status=$?
[ "$status" = 0 ] && [ -f "$out/games.json" ] || { echo "personality_match.sh: match.mjs ended with status $status" >&2; exit 1; }

refereeFaults personality_match.sh "$out/games.json"
