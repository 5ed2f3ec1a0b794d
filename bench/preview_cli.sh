#!/usr/bin/env bash
# Wall time of `sigilwork-pack preview` of a large app pack against `inspect` of the same pack,
# in pairs (preview, inspect, preview, ...) on one pinned core, for icons of flat colours, as
# icons are drawn, and for plasma noise, the worst case for PNG compression. The sheet replaces
# one in the work folder, on disk, where the sync that makes the replacement safe costs about a
# millisecond, and one in /dev/shm, in memory, where it costs nothing. Goal: preview at most 1.2
# times inspect.
# Usage: bench/preview_cli.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-41}
core=${BENCH_CORE:-1}
trap 'echo "preview_cli.sh: failed at line $LINENO: $BASH_COMMAND" >&2' ERR
scripts/install-deps --bench >/dev/null
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target sigilwork-pack >/dev/null
tool="$build/cli/sigilwork-pack"
work=$(mktemp -d)
memory=$(mktemp -d -p /dev/shm)
trap 'rm -rf "$work" "$memory"' EXIT
mkdir -p "$work/flat/hi" "$work/flat/lo" "$work/noise/hi" "$work/noise/lo"
colours=(crimson orange gold yellowgreen seagreen teal steelblue royalblue slateblue purple
         orchid hotpink sienna gray black)
for i in $(seq 1 15); do
    c=${colours[$((i - 1))]}
    convert -size 44x44 xc:magenta -fill "$c" -draw "roundrectangle 3,3 40,40 8,8" \
        -fill white -draw "circle 22,22 22,13" "BMP3:$work/flat/hi/icon$i.bmp"
    convert -size 22x22 xc:magenta -fill "$c" -draw "roundrectangle 1,1 20,20 4,4" \
        -fill white -draw "circle 11,11 11,7" "BMP3:$work/flat/lo/icon$i.bmp"
    convert -size 44x44 plasma:fractal -seed "$i" "BMP3:$work/noise/hi/icon$i.bmp"
    convert -size 22x22 plasma:fractal -seed "$i" "BMP3:$work/noise/lo/icon$i.bmp"
done
for art in flat noise; do
    "$tool" build --kind large -o "$work/$art" --high-dir "$work/$art/hi" \
        --low-dir "$work/$art/lo" --transparent-all '#FF00FF' >/dev/null
done

microseconds() {  # of one run of the command
    local start end
    start=$(date +%s%N)
    taskset -c "$core" "$@" >/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
}
stats() {  # pairs column: median (min-max) in ms
    cut -d' ' -f"$2" "$1" | sort -n | awk '{v[NR]=$1/1000}
        END{m=(NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2; printf "%.2f (%.2f-%.2f)", m, v[1], v[NR]}'
}
# Each pair's ratio: its median and the range of the middle 80 %.
ratio() {
    awk '{print $1 / $2}' "$1" | sort -n | awk '{v[NR]=$1}
        END{m=(NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2;
            printf "%.2f (%.2f-%.2f)", m, v[int(NR*0.1)+1], v[int(NR*0.9)]}'
}
for art in flat noise; do
    for place in disk memory; do
        folder=$work
        [ "$place" = memory ] && folder=$memory
        pairs="$work/$art.$place.pairs"
        : >"$pairs"
        for _ in $(seq "$runs"); do
            echo "$(microseconds "$tool" preview "$work/$art.pdb" -o "$folder/sheet.png")" \
                "$(microseconds "$tool" inspect "$work/$art.pdb")" >>"$pairs"
        done
        [ -s "$folder/sheet.png" ] || { echo "preview_cli.sh: no sheet was written" >&2; exit 1; }
        printf '%-6s %-7s preview %s ms  inspect %s ms  paired ratio %s\n' "$art" "$place" \
            "$(stats "$pairs" 1)" "$(stats "$pairs" 2)" "$(ratio "$pairs")"
    done
done
echo "goal: at most 1.2"
