#!/usr/bin/env bash
# The fuzz programs of the input readers (fuzz/), built with clang, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer into their own folder.
#
#   scripts/fuzz.sh build              configure and build every fuzz program
#   scripts/fuzz.sh replay             run each program once over its seed corpus
#   scripts/fuzz.sh run SECONDS [name…] fuzz each program (or the named ones,
#                                      e.g. tree_text) for SECONDS
#
#   QM_FUZZ_DIR   build folder (default build-fuzz)
#   QM_FUZZ_JOBS  programs fuzzed at once by "run" (default 1)
#   QM_BUILD_JOBS sources compiled at once by "build" (default: the processors there are)
#
# "run" keeps what it learns in <build>/fuzz-work/<name>/ (the seed corpus in
# the repository is only read) and writes a crashing, hanging (over 10 s) or
# leaking input to <build>/fuzz-artifacts/<name>/, with the program's output
# in <build>/fuzz-logs/<name>.log; it fails when any program found something.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_FUZZ_DIR:-$root/build-fuzz}
jobs=${QM_FUZZ_JOBS:-1}
export ALSOFT_DRIVERS=null QM_NONINTERACTIVE=1
export LSAN_OPTIONS="suppressions=$root/scripts/lsan-suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

usage() { sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }

build_all() {
    local generator=()
    [ -f "$build/CMakeCache.txt" ] || ! command -v ninja >/dev/null || generator=(-G Ninja)
    # CI replays the corpora only: line tables are enough for a report's stack,
    # unoptimised code compiles in 40 % of the time, which the few hundred
    # inputs of a replay do not win back, and without libFuzzer's coverage
    # feedback in a fifth less.  Fuzzing wants speed and coverage.
    local lineinfo=OFF optimise=-O2 coverage=ON
    [ "${CI:-}" = "true" ] && lineinfo=ON && optimise=-O0 && coverage=OFF
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" "${generator[@]}" -DQM_FUZZ=ON -DQM_BUILD_TESTS=OFF \
        -DQM_FUZZ_COVERAGE=$coverage -DQM_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_LINE_INFO_ONLY=$lineinfo \
        "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$optimise -g -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$optimise -g -DNDEBUG"
    cmake --build "$build" -j "${QM_BUILD_JOBS:-$(nproc)}" --target qm_fuzz_all
}

# "<program> <corpus folder>" per line, written by fuzz/CMakeLists.txt.
programs() {
    [ -f "$build/fuzz-corpora.txt" ] || { echo "fuzz: nothing built in $build; run '$0 build' first" >&2; exit 1; }
    cat "$build/fuzz-corpora.txt"
}

selected() {
    local name=$1; shift
    [ $# -eq 0 ] && return 0
    for wanted in "$@"; do [ "fuzz_$wanted" = "$name" ] && return 0; done
    return 1
}

# Whether the programs were built with libFuzzer (not for replay only).
with_libfuzzer() {
    grep -q '^QM_FUZZ_COVERAGE:BOOL=ON' "$build/CMakeCache.txt"
}

# One program over its corpus, once.  With -runs=0 libFuzzer executes the
# corpus and stops; the replay driver of a build without coverage does that
# alone, its hangs bounded as libFuzzer's -timeout bounds them.
replay_one() {
    local program=$1 corpus=$2
    if with_libfuzzer; then
        "$build/fuzz/$program" -runs=0 -timeout=10 -artifact_prefix="$build/replay-" "$corpus"
    else
        timeout 600 "$build/fuzz/$program" "$corpus"
    fi
}

replay() {
    local failed=0
    while read -r program corpus; do
        if replay_one "$program" "$corpus" >"$build/replay-$program.log" 2>&1; then
            echo "fuzz: $program replayed $(ls "$corpus" | wc -l) inputs"
        else
            echo "fuzz: $program FAILED on its corpus; see $build/replay-$program.log" >&2
            tail -n 30 "$build/replay-$program.log" >&2
            failed=1
        fi
    done < <(programs)
    return $failed
}

# The readers of data-tree text get its words and the parser's forms as a
# dictionary.  The network messages carry that text deflated, where words do
# not help; net_payload reads the same text plain.
dictionary() {
    case $1 in
        tree_text|tree_file|tree_gzip|profile|config|keys|net_payload|formation_records|xml_guard|unit_template)
            echo "-dict=$root/fuzz/datatree.dict" ;;
    esac
}

fuzz_one() {
    local program=$1 corpus=$2 seconds=$3 name=${1#fuzz_}
    local work="$build/fuzz-work/$name" artifacts="$build/fuzz-artifacts/$name" log="$build/fuzz-logs/$name.log"
    mkdir -p "$work" "$artifacts" "$build/fuzz-logs"
    rm -f "$log.failed"
    if "$build/fuzz/$program" "$work" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$artifacts/" -print_final_stats=1 $(dictionary "$name") >"$log" 2>&1; then
        echo "fuzz: $name ran ${seconds}s: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs, nothing found"
    else
        echo "fuzz: $name FOUND a fault; input in $artifacts, output in $log" >&2
        grep -m3 -E "ERROR|SUMMARY|runtime error" "$log" >&2 || true
        touch "$log.failed"
    fi
}

run() {
    local seconds=$1; shift
    [[ "$seconds" =~ ^[0-9]+$ ]] || usage
    with_libfuzzer || { echo "fuzz: $build was built to replay only (CI=true); build it again without CI to fuzz" >&2; exit 1; }
    while read -r program corpus; do
        selected "$program" "$@" || continue
        while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
        fuzz_one "$program" "$corpus" "$seconds" &
    done < <(programs)
    wait
    ! ls "$build"/fuzz-logs/*.failed >/dev/null 2>&1
}

case "${1:-}" in
    build) build_all ;;
    replay) replay ;;
    run) [ $# -ge 2 ] || usage; shift; run "$@" ;;
    *) usage ;;
esac
