#!/usr/bin/env bash
# How much a benchmark grows from a small case to a large one, both measured
# in one run of the program: each case repeated, the repetitions in random
# order, so that a slow minute of the machine falls on both alike.  Prints
# each case's fastest and median time and the two ratios.
#   bench-ratio.sh <program> <small> <large> [repetitions]
# <small> and <large> are full benchmark names as --benchmark_list_tests
# prints them, e.g.
#   scripts/bench-ratio.sh build/bench/units/bench_aircraft_step \
#       loiteringStep/aircraft:50 loiteringStep/aircraft:500
# QM_BENCH_CPU=<n> keeps the run on one processor.  Without a display the
# program runs under xvfb-run: the battle benchmarks need one.
set -euo pipefail
if [ $# -lt 3 ] || [ $# -gt 4 ]; then
    sed -n '2,12s/^# \{0,1\}//p' "$0" >&2
    exit 2
fi
program=$1
small=$2
large=$3
repetitions=${4:-10}
if ! [[ "$repetitions" =~ ^[1-9][0-9]*$ ]]; then
    echo "bench-ratio: the repetitions must be a positive number, not '$repetitions'" >&2
    exit 2
fi
if [ ! -x "$program" ]; then
    echo "bench-ratio: no benchmark program at '$program'" >&2
    exit 2
fi

run=("$program")
if [ -n "${QM_BENCH_CPU:-}" ]; then
    run=(taskset -c "$QM_BENCH_CPU" "${run[@]}")
fi
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    run=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "${run[@]}")
fi
# Benchmark names are matched as they stand, not as patterns.
quote() { printf '%s' "$1" | sed 's/[][\\.^$*+?(){}|]/\\&/g'; }
filter="^($(quote "$small")|$(quote "$large"))\$"

csv=$(ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null} "${run[@]}" --benchmark_filter="$filter" \
    --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
    --benchmark_format=csv 2>/dev/null)

printf '%s\n' "$csv" | awk -F, -v small="$small" -v large="$large" '
function micro(value, unit) {
    if (unit == "ns") return value / 1000
    if (unit == "ms") return value * 1000
    if (unit == "s") return value * 1000000
    return value
}
function median(list, n,    sorted, i, j, t) {
    for (i = 1; i <= n; ++i) sorted[i] = list[i]
    for (i = 2; i <= n; ++i)
        for (j = i; j > 1 && sorted[j - 1] > sorted[j]; --j) { t = sorted[j]; sorted[j] = sorted[j - 1]; sorted[j - 1] = t }
    return n % 2 ? sorted[(n + 1) / 2] : (sorted[n / 2] + sorted[n / 2 + 1]) / 2
}
function fastest(list, n,    i, m) {
    m = list[1]
    for (i = 2; i <= n; ++i) if (list[i] < m) m = list[i]
    return m
}
{
    name = $1
    gsub(/"/, "", name)
    if (name != small && name != large) next
    if ($9 == "true") { failed = failed "\n  " name ": " $10; next }
    if (name == small) s[++ns] = micro($3, $5)
    else l[++nl] = micro($3, $5)
}
END {
    if (failed != "") { print "bench-ratio: a benchmark failed:" failed > "/dev/stderr"; exit 1 }
    if (ns == 0 || nl == 0) {
        print "bench-ratio: no times for " (ns == 0 ? small : large) "; see --benchmark_list_tests" > "/dev/stderr"
        exit 1
    }
    printf "small  %-40s fastest %10.1f us  median %10.1f us  (%d runs)\n", small, fastest(s, ns), median(s, ns), ns
    printf "large  %-40s fastest %10.1f us  median %10.1f us  (%d runs)\n", large, fastest(l, nl), median(l, nl), nl
    printf "ratio  of the fastest %.2f, of the medians %.2f\n", fastest(l, nl) / fastest(s, ns), median(l, nl) / median(s, ns)
}'
