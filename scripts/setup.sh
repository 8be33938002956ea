#!/usr/bin/env bash
# Installs every Debian package the build needs (when missing), then configures
# and builds into build/ (or $QM_BUILD_DIR).  Safe to run again at any time.
#   QM_SANITIZE=1   build with AddressSanitizer + UndefinedBehaviorSanitizer
#   CI=true         warnings are errors
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_BUILD_DIR:-$root/build}

missing=()
while read -r pkg; do
    [ -n "$pkg" ] || continue
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done < "$root/scripts/packages.txt"

if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    if [ "$(id -u)" -eq 0 ]; then sudo=""
    elif command -v sudo >/dev/null; then sudo="sudo"
    else echo "setup: packages missing (${missing[*]}) and neither root nor sudo is available" >&2; exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -q || { echo "setup: apt-get update failed" >&2; exit 1; }
    $sudo apt-get install -y -q --no-install-recommends "${missing[@]}" \
        || { echo "setup: apt-get install failed for: ${missing[*]}" >&2; exit 1; }
fi

werror=OFF; [ "${CI:-}" = "true" ] && werror=ON
sanitize=OFF; [ "${QM_SANITIZE:-0}" = "1" ] && sanitize=ON
cmake -S "$root" -B "$build" -DQM_WERROR=$werror -DQM_SANITIZE=$sanitize ${QM_CMAKE_ARGS:-}
cmake --build "$build" -j "$(nproc)"
