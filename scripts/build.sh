#!/bin/sh
# Configures (once) and builds one build kind: release, debug or asan.
set -eu
cd "$(dirname "$0")/.."
kind="${1:-release}"
case "$kind" in
    release) flags="-DCMAKE_BUILD_TYPE=Release" ;;
    debug) flags="-DCMAKE_BUILD_TYPE=Debug -DTARNWICK_WERROR=ON" ;;
    asan) flags="-DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=ON" ;;
    *) echo "usage: $0 [release|debug|asan]" >&2; exit 2 ;;
esac
dir="build/$kind"
if [ ! -f "$dir/build.ninja" ]; then
    # shellcheck disable=SC2086
    cmake -G Ninja -S . -B "$dir" $flags
fi
cmake --build "$dir"
