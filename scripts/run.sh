#!/bin/sh
# Installs what is missing, builds the release program (only the program: tests
# and benchmarks are built by the test command) and starts Tarnwick.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh release tarnwick
exec ./build/release/app/tarnwick "$@"
