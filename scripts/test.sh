#!/usr/bin/env bash
# Builds everything once (scripts/setup.sh) and runs the whole test suite with ctest,
# under a virtual display because some tests open windows.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
export ALSOFT_DRIVERS=null QT_QPA_PLATFORM=offscreen QM_NONINTERACTIVE=1
# Sanitizer runs leave out the leaks that system libraries keep for the process's lifetime.
if [ "${QM_SANITIZE:-0}" = "1" ]; then
    export LSAN_OPTIONS="suppressions=$root/scripts/lsan-suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
fi
cd "$build"
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$(nproc)" "$@"
fi
exec ctest --output-on-failure -j "$(nproc)" "$@"
