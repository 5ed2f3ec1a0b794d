#!/usr/bin/env bash
# Wall time and peak memory of `sigilwork-pack build` of a large app pack from thirty bitmap
# files, against a bare Qt Gui program that loads the same files and writes 73 758 bytes (goal:
# at most 1.25 times each); and the same build from thirty 256 x 256 PNG files with alpha and
# --fit, against the bitmap build (goal: at most 2 times its time).
#   Each run makes the three one right after the other (which goes first rotates), all on one
# pinned core (BENCH_CORE, 1 by default), and each run gives a ratio of the two it compares:
# the figures are the median of those ratios and their p10-p90. The bare loader is built at
# -O3, as the tool is in Release. With --check, a missed goal makes the script exit 1.
# Usage: bench/cli_build.sh [--check] [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/goals.sh
bench_options "$@"
set -- "${bench_args[@]}"
build=${1:-build}
runs=${2:-25}
core=${BENCH_CORE:-1}
# ImageMagick's own, whatever else PATH holds under that name.
convert=/usr/bin/convert
# install-deps says itself what is missing and how to install it.
scripts/install-deps --bench >/dev/null
trap 'echo "cli_build.sh: failed at line $LINENO: $BASH_COMMAND" >&2' ERR
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target sigilwork-pack >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046
g++ -O3 -fPIC -o "$work/bare_loader" bench/bare_loader.cpp $(pkg-config --cflags --libs Qt6Gui)
mkdir -p "$work/hi" "$work/lo" "$work/png-hi" "$work/png-lo"
for i in $(seq 1 15); do
    "$convert" -seed "$i" -size 44x44 plasma:fractal "BMP3:$work/hi/icon$i.bmp"
    "$convert" -seed "$i" -size 22x22 plasma:fractal "BMP3:$work/lo/icon$i.bmp"
    # A disc of plasma on a transparent ground, soft at its edge.
    "$convert" -seed "$i" -size 256x256 plasma:fractal \( -size 256x256 xc:black -fill white \
        -draw "circle 128,128 128,12" -blur 0x4 \) -alpha off -compose copy-opacity \
        -composite "PNG32:$work/png-hi/icon$i.png"
    cp "$work/png-hi/icon$i.png" "$work/png-lo/icon$i.png"
done
files=("$work"/hi/*.bmp "$work"/lo/*.bmp)

measure() {  # appends "microseconds KiB" of one run of the command to the file named first
    local log=$1
    shift
    local start end
    start=$(date +%s%N)
    taskset -c "$core" /usr/bin/time -f %M -o "$work/mem" "$@" >/dev/null
    end=$(date +%s%N)
    echo "$(((end - start) / 1000)) $(tail -n 1 "$work/mem")" >>"$log"
}
builds=(bare tool png)
build_one() {  # name
    case $1 in
        bare) measure "$work/bare" "$work/bare_loader" "$work/out.bin" "${files[@]}" ;;
        tool) measure "$work/tool" "$build/cli/sigilwork-pack" build --kind large -o "$work/pack" \
                  --high-dir "$work/hi" --low-dir "$work/lo" ;;
        png) measure "$work/png" "$build/cli/sigilwork-pack" build --kind large \
                 -o "$work/png-pack" --high-dir "$work/png-hi" --low-dir "$work/png-lo" --fit ;;
    esac
}
for run in $(seq "$runs"); do
    for step in 0 1 2; do build_one "${builds[$(((run + step) % 3))]}"; done
done
for pack in pack png-pack; do
    [ "$(stat -c %s "$work/$pack.pdb")" -eq 73758 ] || { echo "$pack.pdb was not written"; exit 1; }
done

stats() { awk -v c="$2" -v d="$3" '{print $c / d}' "$1" | spread %.1f; }  # log column divisor
# The ratio of the two builds of each run, made one right after the other: its median and
# p10-p90, steadier than a ratio of medians on a busy machine.
paired() {  # log log column
    paste -d' ' <(cut -d' ' -f"$3" "$1") <(cut -d' ' -f"$3" "$2") | awk '{print $1 / $2}' |
        spread %.2f
}
report() {  # label log
    printf '%-15s wall %-26s ms  peak %-26s MiB\n' "$1" "$(stats "$2" 1 1000)" "$(stats "$2" 2 1024)"
}
report "bare loader" "$work/bare"
report "sigilwork-pack" "$work/tool"
report "from PNG --fit" "$work/png"
wall=$(paired "$work/tool" "$work/bare" 1)
peak=$(paired "$work/tool" "$work/bare" 2)
fit=$(paired "$work/png" "$work/tool" 1)
judge "$wall" 1.25
printf 'build / loader  wall %s  goal at most 1.25: %s' "$wall" "$judged"
judge "$peak" 1.25
printf '   peak %s  goal at most 1.25: %s\n' "$peak" "$judged"
judge "$fit" 2
printf 'PNG --fit / bitmap build  wall %s  goal at most 2: %s\n' "$fit" "$judged"
echo "times: median (p10-p90) of $runs runs on core $core; ratios: median (p10-p90) of the runs' ratios"
bench_end
