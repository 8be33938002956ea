#!/usr/bin/env bash
# Builds everything (scripts/setup.sh) and starts the game from the staged installation.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
game="$build/stage/bin/qm"
if [ ! -x "$game" ]; then
    echo "play: the game program is not built yet; the application shell has not landed." >&2
    exit 0
fi
exec "$game" "$@"
