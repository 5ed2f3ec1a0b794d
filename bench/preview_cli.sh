#!/usr/bin/env bash
# Wall time of `sigilwork-pack preview` of a large app pack against `inspect` of the same pack,
# in pairs (preview, inspect, preview, ...) on one pinned core. Goal: preview at most 1.2
# times inspect.
# Usage: bench/preview_cli.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-41}
core=${BENCH_CORE:-1}
trap 'echo "preview_cli.sh: failed at line $LINENO: $BASH_COMMAND" >&2' ERR
scripts/install-deps imagemagick >/dev/null
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target sigilwork-pack >/dev/null
tool="$build/cli/sigilwork-pack"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/hi" "$work/lo"
for i in $(seq 1 15); do
    convert -size 44x44 plasma:fractal -seed "$i" "BMP3:$work/hi/icon$i.bmp"
    convert -size 22x22 plasma:fractal -seed "$i" "BMP3:$work/lo/icon$i.bmp"
done
"$tool" build --kind large -o "$work/pack" --high-dir "$work/hi" --low-dir "$work/lo" \
    --transparent-all '#FF00FF' >/dev/null

microseconds() {  # of one run of the command
    local start end
    start=$(date +%s%N)
    taskset -c "$core" "$@" >/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
}
: >"$work/pairs"
for _ in $(seq "$runs"); do
    echo "$(microseconds "$tool" preview "$work/pack.pdb" -o "$work/sheet.png")" \
        "$(microseconds "$tool" inspect "$work/pack.pdb")" >>"$work/pairs"
done
[ -s "$work/sheet.png" ] || { echo "preview_cli.sh: no sheet was written" >&2; exit 1; }

stats() {  # column: median (min-max) in ms
    cut -d' ' -f"$1" "$work/pairs" | sort -n | awk '{v[NR]=$1/1000}
        END{m=(NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2; printf "%.2f (%.2f-%.2f)", m, v[1], v[NR]}'
}
# Each pair's ratio: its median and the range of the middle 80 %.
ratio=$(awk '{print $1 / $2}' "$work/pairs" | sort -n | awk '{v[NR]=$1}
    END{m=(NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2;
        printf "%.2f (%.2f-%.2f)", m, v[int(NR*0.1)+1], v[int(NR*0.9)]}')
printf 'preview  %s ms\ninspect  %s ms\npaired ratio %s   (goal: at most 1.2)\n' \
    "$(stats 1)" "$(stats 2)" "$ratio"
