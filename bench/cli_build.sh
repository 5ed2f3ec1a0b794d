#!/usr/bin/env bash
# Wall time and peak memory of `sigilwork-pack build` of a large app pack from thirty bitmap
# files, against a bare Qt Gui program that loads the same files and writes 73 758 bytes; and
# the same build from thirty 256 x 256 PNG files with alpha and --fit, against the bitmap build
# (goal: at most 2 times its time).
# Usage: bench/cli_build.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-25}
scripts/install-deps --bench >/dev/null
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target sigilwork-pack >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046
g++ -O2 -fPIC -o "$work/bare_loader" bench/bare_loader.cpp $(pkg-config --cflags --libs Qt6Gui)
mkdir -p "$work/hi" "$work/lo" "$work/png-hi" "$work/png-lo"
for i in $(seq 1 15); do
    convert -size 44x44 plasma:fractal -seed "$i" "BMP3:$work/hi/icon$i.bmp"
    convert -size 22x22 plasma:fractal -seed "$i" "BMP3:$work/lo/icon$i.bmp"
    # A disc of plasma on a transparent ground, soft at its edge.
    convert -size 256x256 plasma:fractal -seed "$i" \( -size 256x256 xc:black -fill white \
        -draw "circle 128,128 128,12" -blur 0x4 \) -alpha off -compose copy-opacity \
        -composite "PNG32:$work/png-hi/icon$i.png"
    cp "$work/png-hi/icon$i.png" "$work/png-lo/icon$i.png"
done
files=("$work"/hi/*.bmp "$work"/lo/*.bmp)

measure() {  # appends "milliseconds KiB" of one run of the command to the file named first
    local log=$1
    shift
    local start end
    start=$(date +%s%N)
    /usr/bin/time -f %M -o "$work/mem" "$@" >/dev/null
    end=$(date +%s%N)
    echo "$(((end - start) / 1000)) $(cat "$work/mem")" >>"$log"
}
for _ in $(seq "$runs"); do
    measure "$work/bare" "$work/bare_loader" "$work/out.bin" "${files[@]}"
    measure "$work/tool" "$build/cli/sigilwork-pack" build --kind large -o "$work/pack" \
        --high-dir "$work/hi" --low-dir "$work/lo"
    measure "$work/png" "$build/cli/sigilwork-pack" build --kind large -o "$work/png-pack" \
        --high-dir "$work/png-hi" --low-dir "$work/png-lo" --fit
done
for pack in pack png-pack; do
    [ "$(stat -c %s "$work/$pack.pdb")" -eq 73758 ] || { echo "$pack.pdb was not written"; exit 1; }
done

median() { sort -n | awk '{v[NR]=$1} END{print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
col() { cut -d' ' -f"$2" "$1" | median; }
printf 'bare loader     wall %7.2f ms   peak %6d KiB\n' "$(echo "$(col "$work/bare" 1) / 1000" | bc -l)" "$(col "$work/bare" 2)"
printf 'sigilwork-pack  wall %7.2f ms   peak %6d KiB\n' "$(echo "$(col "$work/tool" 1) / 1000" | bc -l)" "$(col "$work/tool" 2)"
awk -v a="$(col "$work/tool" 1)" -v b="$(col "$work/bare" 1)" -v m="$(col "$work/tool" 2)" \
    -v n="$(col "$work/bare" 2)" \
    'BEGIN{printf "ratio           wall %.2f            peak %.2f   (goal: at most 1.25 each)\n", a/b, m/n}'
printf 'from PNG --fit  wall %7.2f ms   peak %6d KiB\n' "$(echo "$(col "$work/png" 1) / 1000" | bc -l)" "$(col "$work/png" 2)"
awk -v a="$(col "$work/png" 1)" -v b="$(col "$work/tool" 1)" \
    'BEGIN{printf "ratio           wall %.2f against the bitmap build   (goal: at most 2)\n", a/b}'
