#!/usr/bin/env bash
# Test launcher for the programs that open windows.  scripts/test.sh starts one
# virtual display per processor and hands them to ctest as the resource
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
    exec "$@"
fi
exec flock "$lock" "$@"
