#!/bin/sh
# Builds the tests of the threaded parts (engine, player, command line, the
# run without widgets) with the thread sanitizer and runs them; any report
# fails its test. The widget tests are left out: Qt is not built with the
# sanitizer, so it sees nothing of their threads and they run many times slower.
# Usage: tsan-test.sh [--build-only]
set -eu
cd "$(dirname "$0")/.."
./scripts/build.sh tsan tarnwick_engine_tests tarnwick_player_tests tarnwick_cli_tests tarnwick_join_tests
[ "${1:-}" != --build-only ] || exit 0
export TSAN_OPTIONS="suppressions=$(pwd)/tests/tsan.supp second_deadlock_stack=1"
status=0
for area in engine player cli join; do
    # The profile conversions (all profiles, device limits) run the same threads as the conversion tests,
    # which run here; the other two builds run them all.
    ctest --test-dir "build/tsan/tests/$area" --output-on-failure -j2 -E 'player_ui|DeviceProfiles|AllProfiles' ||
        status=1
done
exit $status
