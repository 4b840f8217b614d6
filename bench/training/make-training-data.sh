#!/usr/bin/env bash
# Training data for tools/tune: games of the engine, against itself or against Debian's engines,
# refereed by bench/games/match.mjs, written as one position a line, the FEN and then the game's result from
# white's view (1-0, 0-1, 1/2-1/2), as tune --data reads it; with -l or -n each position is then
# scored by Debian's stockfish (bench/training/label-positions.mjs), and its score from white's view
# follows the result. A comment line ("# game N: ...") stands before the positions of each game,
# so that tune holds out whole games.
#
# Usage: bench/training/make-training-data.sh [-g GAMES] [-c N] [-t TC] [-o FILE] [-e ENGINE] [-s PLIES]
#                                    [-r PLIES] [-d DEAL] [-k DIR] [-m OPPONENTS]
#                                    [-D M,N,CP] [-R N,CP] [-l DEPTH | -n NODES] [-j N]
#   -g  games to play against each opponent (default 1000)
#   -c  games at the same time (default 1: at 1+0.01 the referee's own lag grows with its games)
#   -t  clock, BASE+INC in seconds (default 1+0.01)
#   -o  the data file, written anew (default build/training-data.txt)
#   -e  the engine (default build/ostrel, brought up to date with make first)
#   -s  plies at the start of each game left out (default 8; the opening's own moves always are)
#   -r  random plies played after each opening of the referee's book (bench/games/openings.txt),
#       so that the games do not repeat each other (default 4); the book has 25 openings, each
#       played with both colours
#   -d  the deal of those random plies (default 1): the same deal gives the same openings
#   -k  keep the openings file and the PGN of the games in DIR
#   -m  opponents, comma-separated: self (the default: the engine against itself) and any of
#       Debian's glaurung, toga2 and ethereal-chess (from /usr/games), each playing -g games
#   -D  adjudicate a draw, match.mjs's --draw M,N,CP: after move M both engines' last N scores
#       within CP of 0 (e.g. 40,10,10)
#   -R  adjudicate a loss, match.mjs's --resign N,CP: one side's last N scores all -CP or worse
#       while the other's are all CP or better (e.g. 5,1000)
#   -l  score every position with stockfish searching to this depth
#   -n  score every position with stockfish searching this many nodes
#   -j  stockfish processes (default: one per core this script may run on)
#
# Left out of the data: the opening and the first plies, positions in check, positions whose
# move played was a capture or a promotion, positions met before in these games (the same first
# four FEN fields), and games that did not end over the board or by adjudication (a time forfeit,
# a crash, an illegal move). Clock overshoots up to half a second are let pass, since the clock
# is not what these games test. The referee's npm packages are installed on first use.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

games=1000
concurrency=1
tc=1+0.01
out=$root/build/training-data.txt
engine=
skip=8
random_plies=4
deal=1
keep=
opponents=self
adjudication=()
label=()
jobs=
while getopts "g:c:t:o:e:s:r:d:k:m:D:R:l:n:j:h" flag; do
    case $flag in
        g) games=$OPTARG ;;
        c) concurrency=$OPTARG ;;
        t) tc=$OPTARG ;;
        o) out=$OPTARG ;;
        e) engine=$OPTARG ;;
        s) skip=$OPTARG ;;
        r) random_plies=$OPTARG ;;
        d) deal=$OPTARG ;;
        k) keep=$OPTARG ;;
        m) opponents=$OPTARG ;;
        D) adjudication+=(--draw "$OPTARG") ;;
        R) adjudication+=(--resign "$OPTARG") ;;
        l) label=(--depth "$OPTARG") ;;
        n) label=(--nodes "$OPTARG") ;;
        j) jobs=$OPTARG ;;
        *) sed -n '2,37p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
    esac
done
for n in "$games" "$concurrency" "$skip" "$random_plies" "$deal" ${jobs:+"$jobs"}; do
    [[ $n =~ ^[0-9]+$ ]] || { echo "make-training-data.sh: \"$n\" is not a number" >&2; exit 2; }
done
if [ "$games" -lt 1 ] || [ "$concurrency" -lt 1 ]; then
    echo "make-training-data.sh: -g and -c want 1 or more" >&2
    exit 2
fi

if [ -z "$engine" ]; then
    make -C "$root" build >/dev/null
    engine=$root/build/ostrel
fi
[ -x "$engine" ] || { echo "make-training-data.sh: no engine at $engine" >&2; exit 1; }
engine=$(cd "$(dirname "$engine")" && pwd)/$(basename "$engine")

# Ostrel first, then its opponents; match.mjs's gauntlet has each of them play it.
players=(-e "$engine" -n Ostrel)
IFS=, read -r -a names <<<"$opponents"
for name in "${names[@]}"; do
    case $name in
        self) players+=(-e "$engine" -n Ostrel-B) ;;
        glaurung | toga2 | ethereal-chess)
            [ -x "/usr/games/$name" ] || { echo "make-training-data.sh: /usr/games/$name is not installed" >&2; exit 1; }
            players+=(-e "/usr/games/$name" -n "$name") ;;
        *)
            echo "make-training-data.sh: unknown opponent \"$name\" (self, glaurung, toga2, ethereal-chess)" >&2
            exit 2
            ;;
    esac
done

# shellcheck source=../games/referee.sh
. "$root/bench/games/referee.sh"
refereeReady
data="$root/bench/training/training-data.mjs"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
work=${keep:-$tmp}
mkdir -p "$work" "$(dirname "$out")"
# Each opening is played twice, with the colours reversed.
node "$games_dir/openings.mjs" "$games_dir/openings.txt" $(((games + 1) / 2)) "$random_plies" "$deal" \
    >"$work/openings.txt"

node "$referee" --quiet --gauntlet "${players[@]}" --each Hash=16 --each Threads=1 \
    --tc "$tc" --tolerance 500 --games "$games" --concurrency "$concurrency" "${adjudication[@]}" \
    --openings "$work/openings.txt" --pgn "$work/games.pgn" | sed -n '/==== Summary/,$p'

if [ "${#label[@]}" -eq 0 ]; then
    node "$data" positions "$work/games.pgn" "$skip" >"$out"
else
    node "$data" positions "$work/games.pgn" "$skip" >"$work/positions.txt"
    node "$root/bench/training/label-positions.mjs" "${label[@]}" ${jobs:+--jobs "$jobs"} "$work/positions.txt" "$out"
fi
echo "wrote $out"
