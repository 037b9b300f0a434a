#!/bin/sh
# Installs what is missing, builds the release program and starts Tarnwick.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh release
exec ./build/release/app/tarnwick "$@"
