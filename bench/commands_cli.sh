#!/usr/bin/env bash
# Wall time of `sigilwork-pack preview` and `extract` of a large app pack against `inspect` of
# the same pack, in pairs (command, inspect, command, ...) on one pinned core, for icons of flat
# colours, as icons are drawn, and for plasma noise, the worst case for PNG compression. The
# files replace ones in the work folder, on disk, where the sync that makes each replacement
# safe costs about a millisecond, and ones in /dev/shm, in memory, where it costs nothing.
# Goals: preview at most 1.2 times inspect, extract at most 1.3 times. For each pack, the steps
# of preview are timed apart too (sheet_steps), to show what the noise costs in compression.
# Usage: bench/commands_cli.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-41}
core=${BENCH_CORE:-1}
trap 'echo "commands_cli.sh: failed at line $LINENO: $BASH_COMMAND" >&2' ERR
scripts/install-deps --bench >/dev/null
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target sigilwork-pack sheet_steps >/dev/null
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
    convert -seed "$i" -size 44x44 plasma:fractal "BMP3:$work/noise/hi/icon$i.bmp"
    convert -seed "$i" -size 22x22 plasma:fractal "BMP3:$work/noise/lo/icon$i.bmp"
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
measure() {  # art place command: pairs of the command's and inspect's times
    local art=$1 place=$2 command=$3 folder=$work
    [ "$place" = memory ] && folder=$memory
    local pairs="$work/$command.$art.$place.pairs"
    : >"$pairs"
    for _ in $(seq "$runs"); do
        if [ "$command" = preview ]; then
            set -- preview "$work/$art.pdb" -o "$folder/sheet.png"
        else
            set -- extract --force "$work/$art.pdb" "$folder/pictures"
        fi
        echo "$(microseconds "$tool" "$@")" "$(microseconds "$tool" inspect "$work/$art.pdb")" \
            >>"$pairs"
    done
    printf '%-7s %-6s %-7s %s %s ms  inspect %s ms  paired ratio %s\n' "$command" "$art" \
        "$place" "$command" "$(stats "$pairs" 1)" "$(stats "$pairs" 2)" "$(ratio "$pairs")"
}
for command in preview extract; do
    for art in flat noise; do
        for place in disk memory; do
            measure "$art" "$place" "$command"
        done
    done
done
[ -s "$work/sheet.png" ] || { echo "commands_cli.sh: no sheet was written" >&2; exit 1; }
[ "$(find "$memory/pictures" -name '*.png' | wc -l)" = 30 ] ||
    { echo "commands_cli.sh: extract did not write 30 pictures" >&2; exit 1; }
echo "goals: preview at most 1.2, extract at most 1.3"
for art in flat noise; do
    steps=$(QT_QPA_PLATFORM=offscreen taskset -c "$core" "$build/bench/sheet_steps" "$work/$art.pdb")
    printf 'preview steps, %-5s %s\n' "$art" "$steps"
done
