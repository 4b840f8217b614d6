#!/usr/bin/env bash
# Reproduces a network from training data with the C++ trainer, built first:
#
#   tools/nnue/train.sh EPOCHS THREADS DATA.bin... [nnue-train options]
#
# e.g. tools/nnue/train.sh 20 12 /work/data/gen1/*.bin --hidden 512 --lambda 0.3
#
# Everything from the first word that starts with -- on goes to nnue-train as it is (its usage:
# build/nnue-train --help). The network goes to --out (default build/nnue/network.nnue), with the
# checkpoint, the log (--log, default the network's name with .csv) and the picture of the losses
# (--plot, default with .png, drawn when tools/nnue/plot_loss.py and python3-matplotlib are there)
# beside it. BUILD names the build folder (default build), JOBS the compile jobs (default 4).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD:-$root/build}

if [ $# -lt 3 ]; then
    echo "usage: $0 EPOCHS THREADS DATA.bin... [nnue-train options]" >&2
    exit 2
fi
epochs=$1
threads=$2
shift 2
data=()
while [ $# -gt 0 ] && [[ $1 != --* ]]; do
    data+=("$1")
    shift
done
if [ "${#data[@]}" -eq 0 ]; then
    echo "$0: no data file" >&2
    exit 2
fi

out=$build/nnue/network.nnue
log=""
plot=""
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
    case ${args[i]} in
    --out) out=${args[i + 1]:-} ;;
    --log) log=${args[i + 1]:-} ;;
    --plot) plot=${args[i + 1]:-} ;;
    esac
done
extra=()
if [ -z "$log" ]; then
    log=${out%.nnue}.csv
    extra+=(--log "$log")
fi
if [ -z "$plot" ]; then
    if [ -f "$root/tools/nnue/plot_loss.py" ] && /usr/bin/python3 -c 'import matplotlib' 2>/dev/null; then
        extra+=(--plot "${out%.nnue}.png")
    else
        echo "$0: no picture of the losses (it needs tools/nnue/plot_loss.py and python3-matplotlib)" >&2
    fi
fi

[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "${JOBS:-4}" --target nnue-train >/dev/null
mkdir -p "$(dirname "$out")"
exec "$build/nnue-train" --data "${data[@]}" --epochs "$epochs" --threads "$threads" --out "$out" "${extra[@]}" "$@"
