#!/usr/bin/env bash
# An engine that thinks FACTOR times shorter than it is told: every "go movetime N" it is sent goes
# on as "go movetime N/FACTOR", everything else unchanged. Played against the same engine under
# match.mjs --movetime, it measures what a perfect speed-up of FACTOR is worth, the yardstick for
# the threads' gain. Needs perl (in every Debian).
# Usage: bench/games/movetime_odds.sh FACTOR ENGINE [ARGS...]
# e.g.   node bench/games/match.mjs -e build/ostrel -n x4 -e "bench/games/movetime_odds.sh 4 build/ostrel" \
#            -n x1 --movetime 900 --games 200 --openings OPENINGS
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 FACTOR ENGINE [ARGS...]" >&2; exit 2; }
factor=$1
shift
[[ $factor =~ ^[1-9][0-9]*$ ]] || { echo "FACTOR must be a whole number above 0" >&2; exit 2; }
perl -ne 'BEGIN { $| = 1 } s/\bmovetime (\d+)/"movetime " . int($1 \/ '"$factor"')/e; print' | "$@"
