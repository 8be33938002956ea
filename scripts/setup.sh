#!/usr/bin/env bash
# Installs every Debian package the build needs (when missing), then configures
# and builds into build/ (or $QM_BUILD_DIR).  Safe to run again at any time.
#   QM_SANITIZE=1   build with AddressSanitizer + UndefinedBehaviorSanitizer
#   QM_SANITIZE=thread  build with ThreadSanitizer (its own QM_BUILD_DIR)
#   QM_BUILD_TARGETS="a b"  build only these targets instead of everything
#   QM_BUILD_JOBS=N  compile N sources at once (default: the processors there are)
#   QM_BENCH_OPTIMIZE=OFF  benchmarks unoptimised (they still build; for runs that time none)
#   QM_HEADER_CHECK=OFF  no header is compiled alone (for runs that only test)
#   QM_HEADER_CHECK_TESTS=OFF  the header check leaves out the test programs' support headers
#   QM_QUICK_OPTIMIZE=ON   the game's libraries at -Og (for runs that only test)
#   QM_HEADER_CHECK_COMPILER=clang++  the header checks that read the precompiled engine go to clang
#   QM_TEST_COMPILER=clang++  the test programs' and benchmarks' own sources go to clang
#   CI=true         warnings are errors; line tables only (no variable information)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_BUILD_DIR:-$root/build}

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
missing=()
while read -r pkg; do
    [ -n "$pkg" ] || continue
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done < "$root/scripts/packages.txt"

if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    if [ -n "$sudo" ] && ! command -v sudo >/dev/null; then
        echo "setup: packages missing (${missing[*]}) and neither root nor sudo is available" >&2; exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -q || { echo "setup: apt-get update failed" >&2; exit 1; }
    $sudo apt-get install -y -q --no-install-recommends "${missing[@]}" \
        || { echo "setup: apt-get install failed for: ${missing[*]}" >&2; exit 1; }
fi

# Number formatting must not follow the C locale; a test proves it under a
# comma-decimal locale, which a fresh machine does not have yet.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    ${sudo:-} localedef -i de_DE -f UTF-8 de_DE.UTF-8 2>/dev/null \
        || echo "setup: could not generate the de_DE.UTF-8 locale; one test will be skipped" >&2
fi

werror=OFF; lineinfo=OFF; [ "${CI:-}" = "true" ] && werror=ON && lineinfo=ON
sanitize=OFF; [ "${QM_SANITIZE:-0}" = "1" ] && sanitize=ON
[ "${QM_SANITIZE:-0}" = "thread" ] && sanitize=thread
# Ninja for a new build folder; a folder configured before keeps its generator.
generator=()
[ -f "$build/CMakeCache.txt" ] || ! command -v ninja >/dev/null || generator=(-G Ninja)
cmake -S "$root" -B "$build" "${generator[@]}" -DQM_WERROR=$werror -DQM_LINE_INFO_ONLY=$lineinfo -DQM_SANITIZE=$sanitize \
    -DQM_BENCH_OPTIMIZE=${QM_BENCH_OPTIMIZE:-ON} -DQM_HEADER_CHECK=${QM_HEADER_CHECK:-ON} -DQM_HEADER_CHECK_TESTS=${QM_HEADER_CHECK_TESTS:-ON} \
    -DQM_HEADER_CHECK_COMPILER=${QM_HEADER_CHECK_COMPILER:-} -DQM_QUICK_OPTIMIZE=${QM_QUICK_OPTIMIZE:-OFF} \
    -DQM_TEST_COMPILER=${QM_TEST_COMPILER:-} ${QM_CMAKE_ARGS:-}
targets=(); for target in ${QM_BUILD_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$build" -j "${QM_BUILD_JOBS:-$(nproc)}" "${targets[@]}"
