#!/usr/bin/env bash
# Sets everything up, builds, and runs every test. --sanitize runs them in an
# AddressSanitizer + UndefinedBehaviorSanitizer build instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh "$@"
build_dir=build
if [ "${1:-}" = "--sanitize" ]; then build_dir=build-asan; fi
cd "$build_dir"
ctest --output-on-failure -j"$(nproc)"
