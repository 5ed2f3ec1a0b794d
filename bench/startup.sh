#!/usr/bin/env bash
# Time from process start to the chooser being mapped, and peak memory, of sigilwork against a
# bare Qt Widgets window built here, alternating runs on one Xvfb server.
# Usage: bench/startup.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-15}
scripts/install-deps xvfb xauth libxcb1-dev >/dev/null
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target sigilwork >/dev/null
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
cc -O2 -o "$work/first_window" bench/first_window.c -lxcb
# shellcheck disable=SC2046
g++ -O2 -fPIC -o "$work/bare_window" bench/bare_window.cpp $(pkg-config --cflags --libs Qt6Widgets)
# shellcheck disable=SC2046
g++ -O2 -fPIC -DWITH_TEXT -o "$work/text_window" bench/bare_window.cpp \
    $(pkg-config --cflags --libs Qt6Widgets)

Xvfb :91 -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=:91 QT_QPA_PLATFORM=xcb
sleep 1
title="Sigilwork for Orbidex 5"
for _ in $(seq "$runs"); do
    "$work/first_window" "$title" "$work/bare_window" >>"$work/bare"
    "$work/first_window" "$title" "$work/text_window" >>"$work/text"
    "$work/first_window" "$title" "$build/app/sigilwork" >>"$work/app"
done 2>/dev/null

median() { sort -n | awk '{v[NR]=$1} END{print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
report() {
    local name=$1 file=$2
    printf '%-12s start %7.1f ms   peak %7d KiB\n' "$name" \
        "$(cut -d' ' -f1 "$file" | median)" "$(cut -d' ' -f2 "$file" | median)"
}
report "bare window" "$work/bare"
report "with text" "$work/text"
report "sigilwork" "$work/app"
awk -v a="$(cut -d' ' -f1 "$work/app" | median)" -v b="$(cut -d' ' -f1 "$work/bare" | median)" \
    -v m="$(cut -d' ' -f2 "$work/app" | median)" -v n="$(cut -d' ' -f2 "$work/bare" | median)" \
    'BEGIN{printf "ratio        start %.2f          peak %.2f   (goal: at most 1.25 each)\n", a/b, m/n}'
