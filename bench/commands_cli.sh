#!/usr/bin/env bash
# Wall time of `sigilwork-pack preview` and `extract` of a large app pack against `inspect` of
# the same pack, in pairs (which goes first alternates) on one pinned core, for icons of flat
# colours, as icons are drawn, and for plasma noise, the worst case for PNG compression. The
# files replace ones in the work folder, on disk, where the sync that makes each replacement
# safe costs about a millisecond, and ones in /dev/shm, in memory, where it costs nothing.
# Goals: preview at most 1.2 times inspect, extract at most 1.3 times. For each pack, the steps
# of preview are timed apart too (sheet_steps), to show what the noise costs in compression.
# Each goal is judged on the median of the pairs' ratios, given with their p10-p90; a failing
# command ends the script. With --check, a missed goal makes it exit 1.
# Usage: bench/commands_cli.sh [--check] [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/goals.sh
bench_options "$@"
set -- "${bench_args[@]}"
build=${1:-build}
runs=${2:-41}
core=${BENCH_CORE:-1}
# ImageMagick's own, whatever else PATH holds under that name.
convert=/usr/bin/convert
# install-deps says itself what is missing and how to install it.
scripts/install-deps --bench >/dev/null
trap 'echo "commands_cli.sh: failed at line $LINENO: $BASH_COMMAND" >&2' ERR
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
    "$convert" -size 44x44 xc:magenta -fill "$c" -draw "roundrectangle 3,3 40,40 8,8" \
        -fill white -draw "circle 22,22 22,13" "BMP3:$work/flat/hi/icon$i.bmp"
    "$convert" -size 22x22 xc:magenta -fill "$c" -draw "roundrectangle 1,1 20,20 4,4" \
        -fill white -draw "circle 11,11 11,7" "BMP3:$work/flat/lo/icon$i.bmp"
    "$convert" -seed "$i" -size 44x44 plasma:fractal "BMP3:$work/noise/hi/icon$i.bmp"
    "$convert" -seed "$i" -size 22x22 plasma:fractal "BMP3:$work/noise/lo/icon$i.bmp"
done
for art in flat noise; do
    "$tool" build --kind large -o "$work/$art" --high-dir "$work/$art/hi" \
        --low-dir "$work/$art/lo" --transparent-all '#FF00FF' >/dev/null
done

timed() {  # log, then the command: appends its wall time in microseconds; a failure ends the script
    local log=$1 start end
    shift
    start=$(date +%s%N)
    taskset -c "$core" "$@" >/dev/null 2>"$work/said" ||
        { echo "commands_cli.sh: $* failed: $(cat "$work/said")" >&2; exit 1; }
    end=$(date +%s%N)
    echo $(((end - start) / 1000)) >>"$log"
}
stats() {  # log: median (p10-p90) in ms
    awk '{print $1 / 1000}' "$1" | spread %.2f
}
measure() {  # art place command goal: the command and inspect in pairs, which first alternating
    local art=$1 place=$2 command=$3 goal=$4 folder=$work
    [ "$place" = memory ] && folder=$memory
    local times="$work/$command.$art.$place" ratio
    : >"$times.command"
    : >"$times.inspect"
    rm -rf "$folder/pictures" "$folder/sheet.png"
    if [ "$command" = preview ]; then
        arguments=(preview "$work/$art.pdb" -o "$folder/sheet.png")
    else
        arguments=(extract --force "$work/$art.pdb" "$folder/pictures")
    fi
    run_command() { timed "$times.command" "$tool" "${arguments[@]}"; }
    run_inspect() { timed "$times.inspect" "$tool" inspect "$work/$art.pdb"; }
    for run in $(seq "$runs"); do in_turns "$run" run_command run_inspect; done
    if [ "$command" = preview ]; then
        [ -s "$folder/sheet.png" ] || { echo "commands_cli.sh: no sheet was written" >&2; exit 1; }
    else
        [ "$(find "$folder/pictures" -name 'slot*.png' | wc -l)" = 30 ] ||
            { echo "commands_cli.sh: extract did not write 30 pictures" >&2; exit 1; }
    fi
    ratio=$(paste -d' ' "$times.command" "$times.inspect" | awk '{print $1 / $2}' | spread %.2f)
    judge "$ratio" "$goal"
    printf '%-7s %-6s %-7s %s %s ms  inspect %s ms  paired ratio %s  goal at most %s: %s\n' \
        "$command" "$art" "$place" "$command" "$(stats "$times.command")" \
        "$(stats "$times.inspect")" "$ratio" "$goal" "$judged"
}
for command in "preview 1.2" "extract 1.3"; do
    read -r command goal <<<"$command"
    for art in flat noise; do
        for place in disk memory; do
            measure "$art" "$place" "$command" "$goal"
        done
    done
done
for art in flat noise; do
    steps=$(QT_QPA_PLATFORM=offscreen taskset -c "$core" "$build/bench/sheet_steps" "$work/$art.pdb")
    printf 'preview steps, %-5s %s\n' "$art" "$steps"
done
echo "times: median (p10-p90) of $runs runs on core $core; paired ratio: median (p10-p90) of the $runs pairs, which went first alternating"
bench_end
