#!/bin/sh
# Configures (once) and builds one build kind: release, debug, asan or tsan;
# further arguments name the targets to build (all by default).
set -eu
cd "$(dirname "$0")/.."
kind="${1:-release}"
case "$kind" in
    release) flags="-DCMAKE_BUILD_TYPE=Release" ;;
    debug) flags="-DCMAKE_BUILD_TYPE=Debug -DTARNWICK_WERROR=ON" ;;
    asan) flags="-DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=ON" ;;
    tsan) flags="-DCMAKE_BUILD_TYPE=Debug -DTARNWICK_TSAN=ON" ;;
    *) echo "usage: $0 [release|debug|asan|tsan] [TARGET...]" >&2; exit 2 ;;
esac
dir="build/$kind"
if [ ! -f "$dir/build.ninja" ]; then
    # shellcheck disable=SC2086
    cmake -G Ninja -S . -B "$dir" $flags
fi
[ $# -gt 0 ] && shift
if [ $# -gt 0 ]; then
    cmake --build "$dir" --target "$@"
else
    cmake --build "$dir"
fi
