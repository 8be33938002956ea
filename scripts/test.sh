#!/usr/bin/env bash
# Builds everything once (scripts/setup.sh) and runs the whole test suite with ctest,
# on virtual displays because some tests open windows.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
export ALSOFT_DRIVERS=null QT_QPA_PLATFORM=offscreen QM_NONINTERACTIVE=1
# Mesa's software renderer splits each frame over a thread per processor; the
# suite already runs two tests per processor, so those threads mostly wait on
# one another: drawing in the test's own thread gives the same pictures for
# about a tenth less processor time on two cores.
export LP_NUM_THREADS=${LP_NUM_THREADS:-0}
# Sanitizer runs leave out the leaks that system libraries keep for the process's lifetime.
if [ "${QM_SANITIZE:-0}" = "1" ]; then
    export LSAN_OPTIONS="suppressions=$root/scripts/lsan-suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
fi
cd "$build"
# ctest orders a run by the times of the last one; a new build folder has none
# and would start the longest test whenever its turn came.
if [ ! -f Testing/Temporary/CTestCostData.txt ]; then
    mkdir -p Testing/Temporary
    grep -v '^#' "$root/scripts/test-costs.txt" >Testing/Temporary/CTestCostData.txt
fi
# Twice as many tests as processors: the window tests wait on their display
# and the clock for about a quarter of their time, which a second test uses.
jobs=$(( $(nproc) * 2 ))
if [ -n "${DISPLAY:-}" ] || ! command -v Xvfb >/dev/null; then
    # One display (or none): the window tests take turns on it.
    exec ctest --output-on-failure -j "$jobs" "$@"
fi

# One virtual display per test run at once, so that window tests run side by side
# without sharing a display (scripts/run-on-display.sh); ctest hands them out.
displays=$(mktemp -d)
servers=()
stop_displays() { kill "${servers[@]}" 2>/dev/null || true; rm -rf "$displays"; }
trap stop_displays EXIT
# -noreset: a server resets when its last client leaves, and a window test
# that opens the display again right then is refused.
for ((i = 0; i < jobs; i++)); do
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$displays/$i" 2>"$displays/$i.log" &
    servers+=($!)
done
ids=()
for ((i = 0; i < jobs; i++)); do
    for ((wait = 0; wait < 600; wait++)); do
        [ -s "$displays/$i" ] && break
        sleep 0.1
    done
    number=$(tr -dc 0-9 <"$displays/$i")
    [ -n "$number" ] || { echo "test: virtual display $i did not start:" >&2; cat "$displays/$i.log" >&2; exit 1; }
    ids+=("{\"id\": \"x$number\", \"slots\": 1}")
done
(IFS=,; printf '{"version": {"major": 1, "minor": 0}, "local": [{"display": [%s]}]}\n' "${ids[*]}") \
    >"$displays/resources.json"
first=${ids[0]#*x}
export DISPLAY=":${first%%\"*}"
status=0
ctest --output-on-failure -j "$jobs" --resource-spec-file "$displays/resources.json" "$@" || status=$?
exit "$status"
