#!/usr/bin/env bash
# The mutable objects with static storage in the core library: everything the engine changes as it
# runs belongs to its Engine record, and only what is process-wide by nature stands outside it,
# each named below with why. The test fails on any other (and names it).
#
# Usage: tests/layout/globals.sh OBJECT...   (the core library's object files; CTest hands them
# over as one argument, separated by semicolons, as CMake lists them)
set -euo pipefail
objects=()
for arg in "$@"; do
    IFS=';' read -r -a parts <<< "$arg"
    objects+=("${parts[@]}")
done
set -- "${objects[@]}"

# file-of-definition name   -- why it is process-wide
allowed=(
    # The attack tables, computed once at start-up (initAttacks) and only read afterwards; the pool
    # holds the square lists the line tables point into, the index and the flag serve their build.
    "attacks Between" "attacks DiagonalLines" "attacks KingAttacks" "attacks KnightAttacks"
    "attacks LineAttacks" "attacks LineList" "attacks LineMask" "attacks OrthogonalLines"
    "attacks QueenLines" "attacks RelativeRank" "attacks ThreeFiles" "attacks attackSpan"
    "attacks (anonymous namespace)::SquarePool" "attacks (anonymous namespace)::poolUsed"
    "attacks (anonymous namespace)::ListIndex" "attacks initAttacks()::done"
    # The position keys and the generator that deals them, once at start-up (initKeys).
    "zobrist PieceKeys" "zobrist PawnKingKeys" "zobrist (anonymous namespace)::Generator"
    # The built-in search's numbers and their tables, built once at start-up (initSearchRules):
    # the rules of every search not handed a personality's.
    "search_params BuiltInSearch"
    # The log file: every thread of the process writes the one log the command line names.
    "log LogFile"
    # Standard input is the process's one input: its buffer and where the reader stands in it.
    "input_buffer (anonymous namespace)::InputBuffer" "input_buffer (anonymous namespace)::InputStart"
    "input_buffer (anonymous namespace)::InputEnd" "input_buffer (anonymous namespace)::AtEnd"
    "input_buffer (anonymous namespace)::Skipping"
    # The pipe ends the process holds to its worker processes, which each new worker must close.
    "workers_posix (anonymous namespace)::OpenEnds"
    # The process's threads, kept once started so that a search starts its threads by waking them.
    "platform_posix (anonymous namespace)::Runners" "platform_posix (anonymous namespace)::RunnersLock"
    # Whether the C library was told once to map every large block apart (glibc's mallopt).
    "platform_posix allocateAligned(unsigned long, unsigned long)::FixedThreshold"
)

# Each object's symbols in writable data (.bss, .data; not the relocated read-only data), as
# "file name", without the compiler's and the sanitizers' own.
symbols() {
    for object in "$@"; do
        file=$(basename "$object")
        objdump -t "$object" | awk -v f="${file%%.*}" '$0 ~ / O \.(bss|data)/ && $0 !~ /rel\.ro/ {print f, $NF}'
    done | awk '$2 !~ /^(__|\.L|_ZTV|_ZTI|_ZTS|DW\.ref|_ZGV)/ && $2 !~ /asan|ubsan|sancov|tsan/' | c++filt | sort -u
}
found=$(symbols "$@")

status=0
while IFS= read -r line; do
    [ -n "$line" ] || continue
    known=0
    for a in "${allowed[@]}"; do [ "$line" = "$a" ] && known=1 && break; done
    if [ "$known" = 0 ]; then
        echo "not in the list of process-wide objects (does it belong to the Engine?): $line"
        status=1
    fi
done <<< "$found"
# A name no object holds is only told: a compiler may keep a small one in no memory at all (clang
# folds the pool's counter away), so only a name no build holds any more is one to take out.
for a in "${allowed[@]}"; do
    grep -qxF "$a" <<< "$found" || echo "listed, but this build holds no such object: $a"
done
[ "$status" = 0 ] && echo "$(wc -l <<< "$found") process-wide objects, each one listed"
exit $status
