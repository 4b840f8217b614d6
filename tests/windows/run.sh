#!/usr/bin/env bash
# run.sh WINDOWS_BUILD [LINUX_BUILD]
# Runs the Windows programs of WINDOWS_BUILD under Wine: the protocol smoke test (with the
# Syzygy tables of tests/data/syzygy), perft against published counts, and (given a Linux build)
# the bench of both builds, with the hand-written evaluation and with the network, whose
# per-position node counts and scores must be equal: the same search on both systems. Wine gets
# a prefix of its own inside WINDOWS_BUILD. Ends with "windows: N passed, M failed" ("windows64:
# ..." for the 64-bit build); status 1 on any failure.
# WINDOWS_ARCH is i686 (the default, the 32-bit build) or x86_64 (the 64-bit build): it picks the
# file format ostrel.exe must have, the objdump that reads it (OBJDUMP overrides) and the Wine
# loader (WINE overrides). BENCH_DEPTH (default 11) sets the bench depth.
set -uo pipefail

usage="usage: run.sh WINDOWS_BUILD [LINUX_BUILD]"
win=$(cd "${1:?$usage}" && pwd) || exit 2
linux=""
if [ $# -ge 2 ]; then linux=$(cd "$2" && pwd) || exit 2; fi
depth=${BENCH_DEPTH:-11}

# Debian's `wine` starts the 32-bit loader (wine32); the 64-bit programs are run by the loader of
# the wine64 package, in a prefix of their own: one first made by the 32-bit loader alone refuses
# them as a bad EXE format.
case ${WINDOWS_ARCH:-i686} in
    i686)   name=windows bits=32 pe=pei-i386 wine=${WINE:-wine} objdump=${OBJDUMP:-i686-w64-mingw32-objdump} ;;
    x86_64) name=windows64 bits=64 pe=pei-x86-64 wine=${WINE:-/usr/lib/wine/wine64}
            objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump} ;;
    *) echo "run.sh: WINDOWS_ARCH is i686 or x86_64, not $WINDOWS_ARCH" >&2; exit 2 ;;
esac
if ! command -v "$wine" >/dev/null; then
    echo "run.sh: no Wine loader $wine for the $bits-bit programs" >&2
    exit 2
fi

export WINEPREFIX="$win/wineprefix" WINEDEBUG=-all
# No Mono or Gecko: console programs need neither, and a fresh prefix would ask for them.
export WINEDLLOVERRIDES="mscoree,mshtml="

passed=0
failed=0
report() {  # report OK TEXT
    if [ "$1" = 0 ]; then passed=$((passed + 1)); echo "pass  $2"; else failed=$((failed + 1)); echo "FAIL  $2"; fi
}

for program in smoke.exe ostrel.exe perft.exe bench.exe; do
    if [ ! -f "$win/$program" ]; then
        echo "run.sh: $win/$program is missing (make $name)" >&2
        exit 2
    fi
done

# The engine is one file of the build's own format: it imports no DLL but KERNEL32 and msvcrt,
# which every Windows has (its threads too come from KERNEL32).
format=$("$objdump" -f "$win/ostrel.exe" | sed -n 's/.*file format //p')
imports=$("$objdump" -p "$win/ostrel.exe" | sed -n 's/^\tDLL Name: //p' | tr '\n' ' ')
others=$(tr ' ' '\n' <<<"$imports" | grep -viE '^(kernel32|msvcrt)\.dll$' | grep -v '^$')
[ "$format" = "$pe" ] && [ -n "$imports" ] && [ -z "$others" ]
report $? "ostrel.exe is ${format:-not readable} and imports only KERNEL32 and msvcrt: ${imports:-none found}"

# A new prefix takes a while to set up (registry, services); do it once, before any timing.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    start=$(date +%s)
    timeout 600 "$wine" wineboot -i >/dev/null 2>&1
    timeout 120 wineserver -w
    echo "wine prefix $WINEPREFIX set up in $(($(date +%s) - start)) s"
fi

# The protocol smoke test (its own lines and its own count are shown as they come), the Syzygy
# tables of the test folder among its checks.
tables=$(winepath -w "$(cd "$(dirname "${BASH_SOURCE[0]}")/../data/syzygy" && pwd)" 2>/dev/null)
timeout 600 "$wine" "$win/smoke.exe" "$(winepath -w "$win/ostrel.exe")" "$tables" </dev/null | tr -d '\r' \
    | tee "$win/smoke.out"
summary=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$win/smoke.out" | tail -1)
if [ -n "$summary" ]; then
    read -r smokePassed _ smokeFailed _ <<<"${summary//,/}"
    passed=$((passed + smokePassed))
    failed=$((failed + smokeFailed))
else
    report 1 "smoke.exe ran to its end"
fi

# perft: the node totals of the start position and "Kiwipete" are published numbers.
perftTotal() { timeout 300 "$wine" "$win/perft.exe" "$@" </dev/null | tr -d '\r' | sed -n 's/^Nodes searched: //p'; }
nodes=$(perftTotal 5 startpos)
[ "$nodes" = 4865609 ]; report $? "perft 5 of the start position: ${nodes:-no result} (4865609)"
nodes=$(perftTotal 4 r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -)
[ "$nodes" = 4085603 ]; report $? "perft 4 of Kiwipete: ${nodes:-no result} (4085603)"

# bench: the same nodes and scores for every position on both systems, under the hand-written
# evaluation and under the built-in network (--network).
compareBench() {  # compareBench LABEL [--network]
    local label=$1 start
    shift
    start=$(date +%s)
    "$linux/bench" "$@" "$depth" </dev/null | grep -v '^Nodes/second' >"$win/bench-linux.out"
    timeout 600 "$wine" "$win/bench.exe" "$@" "$depth" </dev/null | tr -d '\r' | grep -v '^Nodes/second' >"$win/bench-windows.out"
    linuxNodes=$(sed -n 's/^Nodes searched: //p' "$win/bench-linux.out")
    windowsNodes=$(sed -n 's/^Nodes searched: //p' "$win/bench-windows.out")
    [ -n "$linuxNodes" ] && cmp -s "$win/bench-linux.out" "$win/bench-windows.out"
    ok=$?
    report $ok "$label $depth: Linux ${linuxNodes:-no result}, Windows ${windowsNodes:-no result} nodes ($(($(date +%s) - start)) s)"
    [ $ok = 0 ] || diff "$win/bench-linux.out" "$win/bench-windows.out"
}
if [ -n "$linux" ]; then
    compareBench bench
    compareBench "bench of the network" --network
fi

# Let the Wine server of this prefix go down before returning.
timeout 60 wineserver -w
echo "$name: $passed passed, $failed failed"
[ "$failed" = 0 ]
