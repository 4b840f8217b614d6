# Sourced by nps.sh and threads.sh: the ten positions they both search (from the bench list) and
# the one search they both time, each in an engine started afresh so that no table or history
# carries over from the position before.

positions=(
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 6 5"
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10"
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 w - - 4 11"
    "r2q1rk1/1b2bppp/p2ppn2/1p6/3NP3/1BN1B3/PPP2PPP/R2Q1RK1 w - - 0 12"
    "3r1rk1/p4ppp/1pn1b3/2p1P3/2P5/1PN1B3/P4PPP/3R1RK1 b - - 2 18"
    "2kr3r/ppp2ppp/2n5/2b1p3/4P1b1/2NP1N2/PPP3PP/R1B2K1R b - - 0 12"
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"
    "r2q1rk1/ppp2ppp/3bbn2/3p4/8/1B1P4/PPP2PPP/RNBQR1K1 w - - 0 1"
)

# freshSearch ENGINE FEN GO OPTION-LINES...: one fresh engine, the option lines, one search;
# prints "nps time rss_kb hwm_kb" from the last info line that has "nps" before "bestmove", and
# the engine's resident memory (now and at its peak) once the search is over.
freshSearch() {
    local engine=$1 fen=$2 go=$3
    shift 3
    coproc ENG { exec "$engine" 2>/dev/null; }
    local pid=$ENG_PID line last="" rss hwm opt
    echo uci >&"${ENG[1]}"
    for opt in "$@"; do echo "$opt" >&"${ENG[1]}"; done
    echo isready >&"${ENG[1]}"
    while IFS= read -r line <&"${ENG[0]}"; do [ "$line" = readyok ] && break; done
    printf 'position fen %s\n%s\n' "$fen" "$go" >&"${ENG[1]}"
    while IFS= read -r line <&"${ENG[0]}"; do
        case $line in
        bestmove*) break ;;
        info*" nps "*) last=$line ;;
        esac
    done
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
    hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
    echo quit >&"${ENG[1]}"
    wait "$pid" 2>/dev/null || true
    awk -v rss="$rss" -v hwm="$hwm" \
        '{ for (i = 1; i < NF; i++) { if ($i == "nps") n = $(i + 1); if ($i == "time") t = $(i + 1) } }
         END { print n + 0, t + 0, rss + 0, hwm + 0 }' <<<"$last"
}
