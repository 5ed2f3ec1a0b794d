#!/usr/bin/env bash
# Time to first paint and peak memory of sigilwork against Qt yardsticks, on a private Xvfb:
#   start-up: the chooser against a plain window of the same widgets (bench/bare_window.cpp);
#   each editor's first showing, from the click on its chooser button, against a window that
#   a button shows with as many widgets of the same classes.
# Runs are paired (which goes first alternates) on one pinned core (BENCH_CORE). Last,
# the instructions each program executes up to the chooser's first paint, counted by callgrind,
# which do not vary as times do. Goals: the chooser at most 1.05 times its yardstick in
# instructions (its time beside it) and in peak memory; each editor's first showing under its
# yardstick's time. Each goal but the instructions' is judged on the median of the pairs' ratios;
# with --check, a missed goal makes the script exit 1.
# Usage: bench/startup.sh [--check] [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/goals.sh
bench_options "$@"
set -- "${bench_args[@]}"
build=${1:-build}
runs=${2:-15}
core=${BENCH_CORE:-1}
# install-deps says itself what is missing and how to install it.
scripts/install-deps --bench >/dev/null
trap 'echo "startup.sh: failed at line $LINENO: $BASH_COMMAND" >&2' ERR
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target sigilwork >/dev/null
work=$(mktemp -d)
xvfb=""
finish() {
    # The server is waited for, so that its lock is gone before anything starts another.
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap finish EXIT
cc -O2 -o "$work/first_paint" bench/first_paint.c -lxcb -lxcb-damage -lxcb-xtest
# shellcheck disable=SC2046
g++ -std=c++20 -O2 -fPIC -Iforms -o "$work/yardstick" bench/bare_window.cpp forms/FormStyle.cpp \
    $(pkg-config --cflags --libs Qt6Widgets)

# Xvfb picks a free display itself and says which.
exec 3>"$work/display"
# -noreset: without it the server resets whenever its last client leaves, and a client that
# connects during the reset is refused.
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "startup.sh: Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
display=$(cat "$work/display")
mkdir -m 700 "$work/runtime"
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime"

chooser="Sigilwork for Orbidex 5"
measure() {  # log, then first_paint's arguments
    local log=$1
    shift
    taskset -c "$core" "$work/first_paint" "$@" >>"$work/$log" ||
        { echo "startup.sh: a run of $log failed: $*"; exit 1; }
}
editors=("Large App Icons:60,164:Sigilwork fo Orbidex 5: Large App Icons"
         "Small App Icons:176,164:Sigilwork for Orbidex 5: Small App Icons"
         "Category Icons:292,164:Sigilwork for Orbidex 5: Category Icons")
app_start() { measure app-start "$chooser" "$build/app/sigilwork"; }
yard_start() { measure yard-start "$chooser" "$work/yardstick"; }
app_editor() { measure "app-$name" --click "$at" "$title" "$chooser" "$build/app/sigilwork"; }
yard_editor() {
    measure "yard-$name" --click 60,164 "$title" "$chooser" "$work/yardstick" widgets "$title"
}
for run in $(seq "$runs"); do
    in_turns "$run" app_start yard_start
    for editor in "${editors[@]}"; do
        IFS=: read -r name at title <<<"$editor"
        in_turns "$run" app_editor yard_editor
    done
done

stats() { cut -d' ' -f"$2" "$1" | spread %s; }  # file column
paired() {  # app-log yard-log column: each pair's ratio, one a line
    paste -d' ' <(cut -d' ' -f"$3" "$1") <(cut -d' ' -f"$3" "$2") | awk '{print $1 / $2}'
}
compare() {  # label app-log yard-log time-column [goal below|at-most]
    local ratio
    ratio=$(paired "$work/$2" "$work/$3" "$4" | spread %.2f)
    judged=""
    if [ -n "${5:-}" ]; then judge "$ratio" "$5" "$6"; fi
    printf '%-16s sigilwork %-22s ms  yardstick %-22s ms  paired ratio %s%s\n' "$1" \
        "$(stats "$work/$2" "$4")" "$(stats "$work/$3" "$4")" "$ratio" \
        "${5:+  goal ${6/-/ } $5: $judged}"
}
compare "chooser" app-start yard-start 1
for editor in "${editors[@]}"; do
    IFS=: read -r name _ _ <<<"$editor"
    compare "$name" "app-$name" "yard-$name" 2 1 below
done
memory=$(paired "$work/app-start" "$work/yard-start" 3 | spread %.2f)
judge "$memory" 1.05
printf 'peak memory      sigilwork %s KiB  yardstick %s KiB  paired ratio %s (at the chooser)  goal at most 1.05: %s\n' \
    "$(stats "$work/app-start" 3)" "$(stats "$work/yard-start" 3)" "$memory" "$judged"
printf 'peak memory      with the large editor shown: sigilwork %s KiB  yardstick %s KiB\n' \
    "$(stats "$work/app-Large App Icons" 3)" "$(stats "$work/yard-Large App Icons" 3)"
# Instructions to the chooser's first paint, counted by callgrind: the same from run to run,
# where wall-clock times spread widely on a shared machine.
instructions() {  # program
    # A child that the program forks (D-Bus starting its daemon) would print counts of its own.
    FIRST_PAINT_TIMEOUT=300 "$work/first_paint" "$chooser" valgrind --tool=callgrind \
        --child-silent-after-fork=yes --callgrind-out-file=/dev/null "$1" 2>&1 >/dev/null | grep -oE 'refs: +[0-9,]+' |
        tail -1 | tr -dc 0-9
}
app_ir=$(instructions "$build/app/sigilwork")
yard_ir=$(instructions "$work/yardstick")
if [ -z "$app_ir" ] || [ -z "$yard_ir" ]; then
    echo "startup.sh: callgrind counted no instructions"
    exit 1
fi
ratio=$(awk -v a="$app_ir" -v y="$yard_ir" 'BEGIN{printf "%.3f", a / y}')
judge "$ratio" 1.05
awk -v a="$app_ir" -v y="$yard_ir" -v r="$ratio" -v v="$judged" \
    'BEGIN{printf "instructions     to the chooser: sigilwork %.1f M  yardstick %.1f M  ratio %s  goal at most 1.05: %s\n", a / 1e6, y / 1e6, r, v}'
echo "times: median (p10-p90) of $runs runs on core $core; paired ratio: median (p10-p90) of the pairs, which went first alternating; instructions: one count each, which does not vary"
bench_end
