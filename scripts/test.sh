#!/bin/sh
# Installs what is missing, then builds and runs every test twice: a debug
# build with warnings as errors, and a build with the address and
# undefined-behaviour sanitizers; then the threaded parts' tests (engine,
# player, command line, the run without widgets) once more under the thread
# sanitizer; and the Debian package, built and checked as a distribution
# would (lintian, appstreamcli, desktop-file-validate), unpacked and started.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

./scripts/build.sh debug
# The package builds while the debug tests run: many of them spend their time
# waiting on media tools and virtual displays, and the machine has the cores.
mkdir -p build
./scripts/package.sh >build/package.log 2>&1 &
packaging=$!
status=0
ctest --test-dir build/debug --output-on-failure -j2 || status=1
wait "$packaging" || { cat build/package.log; exit 1; }
tail -n 4 build/package.log
[ "$status" -eq 0 ] || exit 1
./tests/package/installed_package_test.sh build/package/tarnwick_*_amd64.deb

./scripts/build.sh asan
# Likewise the thread sanitizer's build goes on beside the sanitizer tests.
./scripts/tsan-test.sh --build-only >build/tsan-build.log 2>&1 &
building=$!
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
LSAN_OPTIONS="suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir build/asan --output-on-failure -j2 || status=1
wait "$building" || { cat build/tsan-build.log; exit 1; }
[ "$status" -eq 0 ] || exit 1

./scripts/tsan-test.sh
