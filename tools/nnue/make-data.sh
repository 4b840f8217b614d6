#!/usr/bin/env bash
# A generation of the network's training positions: self-play games of build/datagen (brought
# up to date first) at a fixed node count a move, from the book's openings and random plies,
# every quiet position written with the search's score and the game's result, 32 bytes each
# (docs/nnue.md). The file appears only once the run ends; Ctrl-C ends it early and keeps every
# finished game.
#
# Usage: tools/nnue/make-data.sh -o FILE [-p POSITIONS | -g GAMES] [-t THREADS] [-n NODES | -D DEPTH]
#                                [-b BOOK] [-r PLIES] [-d DEAL] [-P PERSONALITY] [-N NETWORK]
#                                [-- DATAGEN-OPTION...]
#   -o  the data file, e.g. data/gen1.bin (its folder is made)
#   -p  positions to write (default 50000000); the games being played when they are reached are
#       finished and kept
#   -g  games to play instead
#   -t  threads, each playing its own games (default: every core this script may run on)
#   -n  nodes a move (default 5000)
#   -D  iterations a move instead of nodes
#   -b  the opening book, the referee's format (default: bench/games/openings.txt); "none" for
#       random plies from the start position alone
#   -r  random plies after the book's (default 8)
#   -d  the deal of the openings (default 1): give each generation a deal of its own, and never
#       the deal of the openings its network is then measured on
#   -P  a personality file for the hand-written evaluation
#   -N  a network file (or built-in) whose search scores the games instead: the generations
#       after the first
#   anything after -- goes to datagen as it is (build/datagen without arguments lists it all)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

usage() {
    sed -n '2,26p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
}

out=
target=(--positions 50000000)
threads=$(nproc)
limit=(--nodes 5000)
book=
random_plies=8
deal=1
personality=()
network=()
while getopts "o:p:g:t:n:D:b:r:d:P:N:h" flag; do
    case $flag in
        o) out=$OPTARG ;;
        p) target=(--positions "$OPTARG") ;;
        g) target=(--games "$OPTARG") ;;
        t) threads=$OPTARG ;;
        n) limit=(--nodes "$OPTARG") ;;
        D) limit=(--depth "$OPTARG") ;;
        b) book=$OPTARG ;;
        r) random_plies=$OPTARG ;;
        d) deal=$OPTARG ;;
        P) personality=(--personality "$OPTARG") ;;
        N) network=(--network "$OPTARG") ;;
        *) usage ;;
    esac
done
shift $((OPTIND - 1))
[ -n "$out" ] || usage

[ -n "$book" ] || book=$root/bench/games/openings.txt
openings=()
if [ "$book" != none ]; then
    openings=(--book "$book")
fi

# How the searches score the positions. The first generation is scored by the hand-written
# evaluation's search; later ones by a network's (-N), so that each network scores the data of
# the next one.
engine_options=("${limit[@]}" ${personality[@]+"${personality[@]}"} ${network[@]+"${network[@]}"})

make -C "$root" build/CMakeCache.txt >/dev/null
cmake --build "$root/build" --target datagen -j "${JOBS:-4}" >/dev/null

mkdir -p "$(dirname "$out")"
command=("$root/build/datagen" --out "$out" "${target[@]}" --threads "$threads" "${openings[@]}"
    --random-plies "$random_plies" --deal "$deal" "${engine_options[@]}" "$@")
echo "${command[*]}" >&2
exec "${command[@]}"
