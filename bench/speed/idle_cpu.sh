#!/usr/bin/env bash
# Processor time an idle engine uses: starts it with its input held open but silent, waits 5
# seconds, prints its CPU seconds (user + system), then closes its input so it ends by itself.
# Usage: bench/speed/idle_cpu.sh [ENGINE]   (default build/ostrel)
set -euo pipefail
engine=${1:-build/ostrel}
[ -x "$engine" ] || { echo "no engine at $engine (run make build)" >&2; exit 1; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkfifo "$dir/input"
"$engine" <"$dir/input" >/dev/null 2>&1 &
pid=$!
exec 3>"$dir/input"  # the writing end stays open: no input, and no end of input either

sleep 5
# Fields 14 and 15 of /proc/PID/stat (counted after the parenthesised name) are utime and stime.
read -r utime stime < <(sed 's/^.*) //' "/proc/$pid/stat" | awk '{print $12, $13}')
ticks=$(getconf CLK_TCK)
awk -v u="$utime" -v s="$stime" -v t="$ticks" \
    'BEGIN { printf "idle CPU over 5 s: %.2f s (user %.2f, system %.2f)\n", (u + s) / t, u / t, s / t }'

exec 3>&-  # end of input: the engine ends with status 0
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    echo "engine did not end at the end of its input" >&2
    exit 1
fi
wait "$pid"
