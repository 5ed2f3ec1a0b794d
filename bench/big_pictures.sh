#!/usr/bin/env bash
# Big pictures without waste.
# The tool: `sigilwork-pack build --fit` of a large app pack from thirty PNGs of 2048 x 2048
# (fifteen pictures of plasma on a soft disc of alpha, each for both densities) against a bare
# QImage loader of the same files, in pairs (which goes first alternates) on one pinned core
# (BENCH_CORE). Each pair's ratio of wall time, peak memory and minor page faults gives a median
# and p10-p90. Goals: at most 1.1 times the time, 1.2 times the peak memory and 2 times the page
# faults. Beside them, each run's peak memory and page faults, which fall into two groups: in
# some runs the peak holds one decoded 2048 x 2048 picture more (16 MB, 4 000 faults).
# The program: the editor's "Load all 44x44" of the same fifteen PNGs into the same fifteen
# boxes six times, on a private Xvfb, with the resident memory after each load, BENCH_LOADS
# times (5). Goal: after the sixth at most 1.1 times after the first (median of the runs). Every
# load must fill the fifteen slots without a message, or the script fails.
# With --check, a missed goal makes the script exit 1.
# Usage: bench/big_pictures.sh [--check] [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/goals.sh
bench_options "$@"
set -- "${bench_args[@]}"
build=${1:-build}
runs=${2:-21}
core=${BENCH_CORE:-1}
loads=${BENCH_LOADS:-5}
# install-deps says itself what is missing and how to install it.
scripts/install-deps imagemagick xvfb >/dev/null
trap 'echo "big_pictures.sh: failed at line $LINENO: $BASH_COMMAND" >&2' ERR
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target sigilwork-pack load_all_bench >/dev/null
tool="$build/cli/sigilwork-pack"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046
g++ -O3 -fPIC -o "$work/bare_loader" bench/bare_loader.cpp $(pkg-config --cflags --libs Qt6Gui)
mkdir -p "$work/hi" "$work/lo"
for i in $(seq 1 15); do
    # A disc of plasma on a transparent ground, soft at its edge; made side by side, since
    # plasma at this size takes seconds.
    /usr/bin/convert -seed "$i" -size 2048x2048 plasma:fractal \( -size 2048x2048 xc:black \
        -fill white -draw "circle 1024,1024 1024,96" -blur 0x32 \) -alpha off \
        -compose copy-opacity -composite "PNG32:$work/hi/icon$i.png" &
done
wait
cp "$work"/hi/*.png "$work/lo/"
files=("$work"/hi/*.png "$work"/lo/*.png)

measure() {  # appends "seconds user sys KiB faults" of one pinned run to the file named first
    local log=$1
    shift
    taskset -c "$core" /usr/bin/time -f '%e %U %S %M %R' -o "$work/time" "$@" >/dev/null
    cat "$work/time" >>"$log"
}
bare() { measure "$work/bare" "$work/bare_loader" "$work/out.bin" "${files[@]}"; }
tool() {
    rm -f "$work/pack.pdb"
    measure "$work/tool" "$tool" build --kind large -o "$work/pack" --high-dir "$work/hi" \
        --low-dir "$work/lo" --fit
    [ "$(stat -c %s "$work/pack.pdb")" -eq 73758 ] || { echo "pack.pdb was not written"; exit 1; }
}
for run in $(seq "$runs"); do in_turns "$run" bare tool; done

column() { cut -d' ' -f"$2" "$1" | spread "$3"; }
for who in bare tool; do
    printf '%-15s wall %s s  user %s s  sys %s s  peak %s KiB  minor faults %s\n' \
        "$([ $who = bare ] && echo 'bare loader' || echo 'build --fit')" \
        "$(column "$work/$who" 1 %.2f)" "$(column "$work/$who" 2 %.2f)" \
        "$(column "$work/$who" 3 %.2f)" "$(column "$work/$who" 4 %.0f)" \
        "$(column "$work/$who" 5 %.0f)"
done
paste -d' ' "$work/tool" "$work/bare" >"$work/pairs"
for metric in "1 wall 1.1" "4 peak 1.2" "5 faults 2"; do
    read -r field name goal <<<"$metric"
    ratios=$(awk -v f="$field" '{print $f / $(f + 5)}' "$work/pairs")
    judge "$(echo "$ratios" | median)" "$goal"
    printf 'ratio %-6s %s   goal at most %s: %s\n' "$name" "$(echo "$ratios" | spread %.2f)" \
        "$goal" "$judged"
done
# The build's peaks, run by run, in the order of the runs: a median hides two groups of them.
printf 'build --fit peaks by run (MB/thousand faults):'
awk '{printf " %.0f/%.1f", $4 / 1024, $5 / 1000}' "$work/tool"
echo

# The program, on a private Xvfb that picks a free display itself and says which, and that
# outlives its clients (-noreset).
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 \
    3>"$work/display" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "big_pictures.sh: Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
display=":$(cat "$work/display")"
# Cut to the boxes as they are and fitted into them; with the program's allocator settings,
# and with glibc's own beside them.
for variant in "crop|" "fit|--fit" "crop, glibc's settings|--allocator-defaults" \
    "fit, glibc's settings|--fit --allocator-defaults"; do
    name=${variant%%|*}
    : >"$work/growth"
    for _ in $(seq "$loads"); do
        # shellcheck disable=SC2086
        DISPLAY=$display QT_QPA_PLATFORM=xcb taskset -c "$core" "$build/bench/load_all_bench" 6 \
            ${variant#*|} "$work"/hi/*.png >"$work/loads" 2>"$work/said" ||
            { echo "big_pictures.sh: load_all_bench ($name) failed:"; cat "$work/said"; exit 1; }
        awk '$1 == "load" && $2 == 1 {first = $3} $1 == "load" && $2 == 6 {print $3 / first}' \
            "$work/loads" >>"$work/growth"
    done
    growth=$(spread %.3f <"$work/growth")
    judge "$growth" 1.1
    printf '"Load all 44x44" six times (%s): resident after each %s KiB (loads of %s ms, slots filled %s), last of %s runs; sixth / first %s   goal at most 1.1: %s\n' \
        "$name" "$(awk '$1 == "load" {printf "%s%s", s, $3; s=" "}' "$work/loads")" \
        "$(awk '$1 == "load" {printf "%s%s", s, $5; s=" "}' "$work/loads")" \
        "$(awk '$1 == "load" {printf "%s%s", s, $7; s=" "}' "$work/loads")" "$loads" "$growth" \
        "$judged"
done
echo "on core $core: $runs pairs, which went first alternating; ratios: median (p10-p90) of the pairs"
bench_end
