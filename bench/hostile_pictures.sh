#!/usr/bin/env bash
# Peak memory and wall time of `sigilwork-pack build` from thirty pictures: ordinary 44 x 44 and
# 22 x 22 ones, thirty at the size limit (2048 x 2048), and thirty 64-byte files that declare
# 8192 x 8191 pixels. Goals: at the limit at most 3 times the ordinary peak, the declared giants
# at most 1.2 times (those builds are refused, as they should be). Runs take turns, on one core.
# Usage: bench/hostile_pictures.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-9}
scripts/install-deps imagemagick >/dev/null
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target sigilwork-pack >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work"/{ordinary,limit,giant}/{hi,lo}
for i in $(seq 1 15); do
    convert -size 44x44 plasma:fractal -seed "$i" "BMP3:$work/ordinary/hi/$i.bmp"
    convert -size 22x22 plasma:fractal -seed "$i" "BMP3:$work/ordinary/lo/$i.bmp"
    for side in hi lo; do
        convert -size 2048x2048 gradient:red-blue -seed "$i" "BMP3:$work/limit/$side/$i.bmp"
        # An RLE8 header of 8192 x 8191 pixels, no palette entries used, two bytes of data.
        printf 'BM\x40\x00\x00\x00\x00\x00\x00\x00\x3e\x00\x00\x00\x28\x00\x00\x00\x00\x20\x00\x00\xff\x1f\x00\x00\x01\x00\x08\x00\x01\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x05' \
            >"$work/giant/$side/$i.bmp"
    done
done
measure() {  # set: appends "milliseconds KiB" of one build
    local start end
    start=$(date +%s%N)
    taskset -c 1 /usr/bin/time -f %M -o "$work/mem" "$build/cli/sigilwork-pack" build \
        --kind large -o "$work/$1" --high-dir "$work/$1/hi" --low-dir "$work/$1/lo" --yes \
        >/dev/null 2>&1 || true
    end=$(date +%s%N)
    echo "$(((end - start) / 1000000)) $(tail -n 1 "$work/mem")" >>"$work/$1.log"
}
for _ in $(seq "$runs"); do
    for set in ordinary limit giant; do measure "$set"; done
done
median() { sort -n | awk '{v[NR]=$1} END{print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
spread() { sort -n | awk '{v[NR]=$1} END{print v[1] "-" v[NR]}'; }
for set in ordinary limit giant; do
    printf '%-9s wall %6s ms (%s)   peak %7s KiB (%s)\n' "$set" \
        "$(cut -d' ' -f1 "$work/$set.log" | median)" "$(cut -d' ' -f1 "$work/$set.log" | spread)" \
        "$(cut -d' ' -f2 "$work/$set.log" | median)" "$(cut -d' ' -f2 "$work/$set.log" | spread)"
done
base=$(cut -d' ' -f2 "$work/ordinary.log" | median)
awk -v b="$base" -v l="$(cut -d' ' -f2 "$work/limit.log" | median)" \
    -v g="$(cut -d' ' -f2 "$work/giant.log" | median)" \
    'BEGIN{printf "peak ratio: limit %.2f (goal 3), giant %.2f (goal 1.2)\n", l/b, g/b}'
