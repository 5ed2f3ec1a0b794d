# What the benchmark scripts share, sourced by each: the --check option, the median and p10-p90
# of a column of numbers, the run order of a pair, and PASS or MISS against a goal.
#   bench_options "$@"; set -- "${bench_args[@]}"   takes --check out of the arguments
#   ... | spread FORMAT        "median (p10-p90)" of the numbers read, one a line
#   ... | median               the median alone, unrounded
#   in_turns RUN FIRST SECOND  runs the two commands, FIRST first on odd runs, SECOND on even
#   judge MEDIAN GOAL [below]  sets $judged to PASS when MEDIAN (a figure's first word) is at
#                              most GOAL (under it, with below), else to MISS, and remembers a
#                              MISS; called in the script's own shell, not in $( ), for that
#   bench_end                  with --check, exits 1 after a MISS; plain runs only report
# Percentiles are nearest-rank: p10 of 21 numbers is the 3rd smallest, p90 the 19th.
# shellcheck shell=bash

bench_check=0
bench_missed=0
bench_args=()
bench_options() {
    local arg
    for arg in "$@"; do
        if [ "$arg" = --check ]; then bench_check=1; else bench_args+=("$arg"); fi
    done
}

spread() {  # format
    sort -g | awk -v f="$1" '
        function rank(q,  r) { r = int(q * NR + 0.999999); return r < 1 ? 1 : (r > NR ? NR : r) }
        {v[NR] = $1}
        END {
            if (NR == 0) { print "none"; exit }
            m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            printf f " (" f "-" f ")", m, v[rank(0.1)], v[rank(0.9)]
        }'
}

median() { spread %.6g | cut -d' ' -f1; }

in_turns() {  # run first second
    if [ $(($1 % 2)) -eq 1 ]; then "$2"; "$3"; else "$3"; "$2"; fi
}

judged=""
judge() {  # median goal [below]
    judged=$(awk -v m="${1%% *}" -v g="$2" -v how="${3:-at-most}" \
        'BEGIN{print (m == m + 0 && ((how == "below") ? m < g : m <= g)) ? "PASS" : "MISS"}')
    if [ "$judged" = MISS ]; then bench_missed=1; fi
}

bench_end() {
    if [ "$bench_missed" -eq 1 ]; then
        echo "MISS: at least one goal was missed"
        if [ "$bench_check" -eq 1 ]; then exit 1; fi
    fi
    return 0
}
