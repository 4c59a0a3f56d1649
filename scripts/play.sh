#!/usr/bin/env bash
# Sets everything up, builds, and plays the bundled demo. Extra arguments go to
# the player (for example -window, -fps, --headless).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
exec build/demoplayer -C build/demo "$@"
