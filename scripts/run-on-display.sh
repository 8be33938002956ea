#!/usr/bin/env bash
# Test launcher for the programs that open windows.  scripts/test.sh starts one
# virtual display per test it runs at once and hands them to ctest as the resource
# "display"; ctest names the one a test holds in CTEST_RESOURCE_GROUP_0_DISPLAY
# ("id:x<number>,slots:1").  Tests never share a display at the same time: a
# window of another test taking the focus would release the keys a test holds.
# Run by ctest without those displays (by hand under one xvfb-run, or on a
# desktop), the window tests take turns on $DISPLAY through the lock file.
#   run-on-display.sh <lock file> <program> <arguments…>
set -euo pipefail
lock=$1
shift
group=${CTEST_RESOURCE_GROUP_0_DISPLAY:-}
if [ -n "$group" ]; then
    id=${group#id:x}
    export DISPLAY=":${id%%,*}"
else
    exec 9>"$lock"
    flock 9
fi

# Mesa's GLX now and then refuses a window it has just been given while a
# loaded virtual display catches up ("BadDrawable" from GLX, which Xlib
# answers by ending the program as the test opens its window).  Such a run
# says nothing about the tests, so it is made once more; every other failure
# stands.
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
run() {
    # The program's errors go to the terminal and to the file; its output
    # stays as it was.
    { "$@" 2>&1 1>&3 3>&- | tee "$errors" >&2 3>&-; } 3>&1
    return "${PIPESTATUS[0]}"
}
status=0
run "$@" || status=$?
if [ "$status" -ne 0 ] && grep -q "BadDrawable" "$errors" && grep -q "(GLX)" "$errors"; then
    echo "run-on-display: GLX refused a new window; running again" >&2
    status=0
    run "$@" || status=$?
fi
exit "$status"
