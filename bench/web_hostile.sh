#!/usr/bin/env bash
# The page's costs for hostile files in each engine (bench/web_hostile.mjs): drawings of uses of
# uses five and seven deep, of nested entities (742 bytes), of 25 000 elements, 3 000 font
# families and 5 000 nested groups; an svgz of 1 MB that inflates to 1 GB; a PNG whose text
# chunk claims 1.5 GB; PNGs whose image data inflates to 2 GiB (a 44 x 44, 2.1 MB) and 8 GiB (a
# 2048 x 2048, 8.3 MB) with valid checksums; a sparse file of 1.5 GB that begins with "BM" and
# one of 1 GB opened as a pack. Each against the ordinary file of its kind and declared size: a
# 44 x 44 PNG, a 2048 x 2048 PNG, a sound pack; and beside them, the drawings whose cost grows
# with their bytes against ordinary drawings of as many bytes (the same text in one font
# family, 19 999 rectangles, an svgz of a comment that inflates to 1 MB, a PNG of 2.1 MB of
# noise). BENCH_CASES, a regular expression, keeps only the cases it matches. Measured: the milliseconds from the file given
# until the page is done with it, and the peak resident memory of the engine's content
# processes (Chromium's renderers, Firefox's content processes, WebKitWebProcess). Goal: at
# most 2 times the time and 1.2 times the memory of the ordinary file; the ordinary picture
# against itself shows the noise floor. Chromium runs on this machine, Firefox ESR and WebKitGTK
# in the Debian 12 root that holds them (BENCH_ROOT, /var/tmp/node18), WebKit on its own Xvfb.
# Each pair of runs gives a ratio; the table shows their median and p10-p90. With --check, a
# missed goal makes the script exit 1.
# Usage: bench/web_hostile.sh [--check] [ENGINES] [RUNS]   (ENGINES: "chromium firefox webkit")
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/goals.sh
bench_options "$@"
set -- "${bench_args[@]}"
engines=${1:-"chromium firefox webkit"}
runs=${2:-5}
chroot_dir=${BENCH_ROOT:-/var/tmp/node18}
trap 'echo "web_hostile.sh: failed at line $LINENO: $BASH_COMMAND" >&2' ERR
[ -f build-web/index.html ] || scripts/build-web >/dev/null
# Inside the worktree, so that the root that holds the other engines sees the same files.
work=$(mktemp -d "$PWD/.bench-web-hostile.XXXXXX")
trap 'rm -rf "$work"' EXIT

run_engine() {  # engine folder
    if [ "$1" = chromium ]; then
        node bench/web_hostile.mjs chromium "$PWD/build-web" "$2" "$runs"
    else
        # shellcheck disable=SC2016 # expanded by the shell inside the root
        chroot "$chroot_dir" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root TMPDIR=/tmp/web-hostile \
            BENCH_CASES="${BENCH_CASES:-}" \
            bash -c 'mkdir -p "$TMPDIR" && cd "$1" && node bench/web_hostile.mjs "$2" "$1/build-web" "$3" "$4"' \
            - "$PWD" "$1" "$2" "$runs"
    fi
}

paired() {  # pairs-file hostile-column ordinary-column: "median p10-p90"
    awk -v h="$2" -v o="$3" '{print $h / $o}' "$1" | spread %.2f | tr -d '()'
}
median_of() {  # pairs-file column divisor format
    awk -v c="$2" -v d="$3" '{print $c / d}' "$1" | median | xargs printf "$4"
}
for engine in $engines; do
    mkdir -p "$work/$engine"
    # The files are made once, for every engine.
    [ -d "$work/files" ] && ln -s ../files "$work/$engine/files"
    run_engine "$engine" "$work/$engine" >"$work/$engine/said" 2>"$work/$engine/log" ||
        { cat "$work/$engine/log" >&2; exit 1; }
    [ -d "$work/files" ] || mv "$work/$engine/files" "$work/files"
    echo "$(tail -n 1 "$work/$engine/log"), $runs runs:"
    printf '  %-20s %8s %8s  %-16s %-4s  %9s %9s  %-16s %-4s  %s\n' case ms "base ms" "time ratio" "" \
        MiB "base MiB" "memory ratio" "" "the page said"
    while IFS='|' read -r index name said; do
        pairs="$work/$engine/pairs.$index"
        read -r time_ratio time_spread <<<"$(paired "$pairs" 1 3)"
        read -r memory_ratio memory_spread <<<"$(paired "$pairs" 2 4)"
        time_verdict="" memory_verdict=""
        if [ "$index" -gt 0 ]; then
            judge "$time_ratio" 2
            time_verdict=$judged
            judge "$memory_ratio" 1.2
            memory_verdict=$judged
        fi
        printf '  %-20s %8s %8s  %4s (%-9s) %-4s  %9s %9s  %4s (%-9s) %-4s  %s\n' "$name" \
            "$(median_of "$pairs" 1 1 %.0f)" "$(median_of "$pairs" 3 1 %.0f)" "$time_ratio" \
            "$time_spread" "$time_verdict" "$(median_of "$pairs" 2 1024 %.0f)" \
            "$(median_of "$pairs" 4 1024 %.0f)" "$memory_ratio" "$memory_spread" "$memory_verdict" \
            "${said:0:110}"
    done <"$work/$engine/said"
done
echo "goals: at most 2 times the time and 1.2 times the peak memory of the ordinary file;"
echo "ratios: median (p10-p90) of the paired ratios"
bench_end
