#!/usr/bin/env bash
# The network's strength: Ostrel with Use NNUE on against the same binary with it off (or against
# a Debian engine), under real clocks, refereed by bench/games/match.mjs, from the openings of
# bench/games/openings.txt each followed by random plies of a deal no data generation used, every
# opening played with both colours. Prints match.mjs's summary (Elo with its 95% interval, or the
# sequential test's verdict with --sprt), keeps the PGN and JSON, and ends non-zero when Ostrel
# lost any game by an illegal move, a crash, a hang or a time forfeit.
#
# Usage: bench/games/network_match.sh [options] [ENGINE]   (ENGINE defaults to build/ostrel)
# Run with --help for the options.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

games=2000
tc=10+0.1
concurrency=$(($(nproc 2>/dev/null || echo 2) - 1))
deal=9001
plies=4
net=
opponent=hce
personality=
sprt=
out=
engine=

usage() {
    cat <<EOF
Usage: bench/games/network_match.sh [options] [ENGINE]

  ENGINE              the engine (default build/ostrel, brought up to date first)
  -g, --games N       games (default $games; even: each opening with both colours)
  -t, --tc BASE+INC   clock in seconds (default $tc)
  -c, --concurrency N games at once (default one fewer than the cores: $concurrency)
  -d, --deal N        the random plies' deal (default $deal; the data's deals are 1001 and up)
  -p, --plies N       random plies after the book's moves (default $plies)
  -n, --net FILE      EvalFile for the network side (default: the built-in network)
  -m, --opponent O    hce (the same engine, Use NNUE off; default), ethereal, glaurung, toga2, or
                      net=FILE (the same engine with another network)
  -P, --personality F personalityFile for both Ostrel sides (default: the built-in parameters)
  -s, --sprt E0,E1    stop once the sequential test decides between Elo E0 and E1
  -o, --out DIR       where the openings, PGN and JSON go (default build/network-match)
  -h, --help
EOF
}

while [ $# -gt 0 ]; do
    case $1 in
        -g|--games|-t|--tc|-c|--concurrency|-d|--deal|-p|--plies|-n|--net|-m|--opponent|-P|--personality|-s|--sprt|-o|--out)
            [ $# -ge 2 ] || { echo "network_match.sh: $1 needs a value" >&2; exit 2; } ;;
    esac
    case $1 in
        -g|--games) games=$2; shift 2 ;;
        -t|--tc) tc=$2; shift 2 ;;
        -c|--concurrency) concurrency=$2; shift 2 ;;
        -d|--deal) deal=$2; shift 2 ;;
        -p|--plies) plies=$2; shift 2 ;;
        -n|--net) net=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2 ;;
        -m|--opponent) opponent=$2; shift 2 ;;
        -P|--personality) personality=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2 ;;
        -s|--sprt) sprt=$2; shift 2 ;;
        -o|--out) out=$2; shift 2 ;;
        -h|--help) usage; exit 0 ;;
        -*) echo "network_match.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
        *) engine=$1; shift ;;
    esac
done
[[ $games =~ ^[1-9][0-9]*$ ]] && [ $((games % 2)) = 0 ] ||
    { echo "network_match.sh: --games wants an even positive number, not \"$games\"" >&2; exit 2; }

if [ -z "$engine" ]; then
    [ -f "$root/build/CMakeCache.txt" ] || cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release
    cmake --build "$root/build" -j "$(nproc 2>/dev/null || echo 2)" --target ostrel >/dev/null
    engine=$root/build/ostrel
fi
[ -x "$engine" ] || { echo "network_match.sh: no engine at $engine" >&2; exit 1; }
out=${out:-$root/build/network-match}
mkdir -p "$out"
out=$(cd "$out" && pwd)
# Games run from a copy, so that a rebuild while they are played changes nothing halfway.
cp "$engine" "$out/ostrel.new" && mv "$out/ostrel.new" "$out/ostrel"
engine=$out/ostrel

# shellcheck source=referee.sh
. "$root/bench/games/referee.sh"
refereeReady

node "$root/bench/games/openings.mjs" "$root/bench/games/openings.txt" $((games / 2)) "$plies" "$deal" >"$out/openings.txt"

common=()
[ -z "$personality" ] || common+=(-o "personalityFile=$personality")
args=(-e "$engine" -n Ostrel-NNUE -o "Use NNUE=true" ${common[@]+"${common[@]}"})
[ -z "$net" ] || args+=(-o "EvalFile=$net")
case $opponent in
    hce) args+=(-e "$engine" -n Ostrel-HCE -o "Use NNUE=false" ${common[@]+"${common[@]}"}) ;;
    ethereal) args+=(-e /usr/games/ethereal-chess -n Ethereal) ;;
    glaurung) args+=(-e /usr/games/glaurung -n Glaurung) ;;
    toga2) args+=(-e /usr/games/toga2 -n Toga2) ;;
    net=*) other=$(cd "$(dirname "${opponent#net=}")" && pwd)/$(basename "${opponent#net=}")
           args+=(-e "$engine" -n Ostrel-other -o "Use NNUE=true" -o "EvalFile=$other" ${common[@]+"${common[@]}"}) ;;
    *) echo "network_match.sh: unknown opponent \"$opponent\" (hce, ethereal, glaurung, toga2, net=FILE)" >&2; exit 2 ;;
esac
extra=()
[ -z "$sprt" ] || extra+=(--sprt "$sprt")

status=0
node "$referee" "${args[@]}" --each Hash=32 --each Threads=1 --tc "$tc" --games "$games" \
    --openings "$out/openings.txt" --concurrency "$concurrency" --quiet \
    --pgn "$out/games.pgn" --json "$out/games.json" ${extra[@]+"${extra[@]}"} || status=$?
[ "$status" = 0 ] && [ -f "$out/games.json" ] || { echo "network_match.sh: match.mjs ended with status $status" >&2; exit 1; }

refereeFaults network_match.sh "$out/games.json" Ostrel
