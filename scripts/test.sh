#!/usr/bin/env bash
# Builds everything once (scripts/setup.sh) and runs the whole test suite with ctest,
# under a virtual display because some tests open windows.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
export ALSOFT_DRIVERS=null QT_QPA_PLATFORM=offscreen QM_NONINTERACTIVE=1
cd "$build"
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$(nproc)" "$@"
fi
exec ctest --output-on-failure -j "$(nproc)" "$@"
