#!/usr/bin/env bash
# Captures the whole bundled demo with the build at hand and compares it,
# frame by frame, with a reference capture: prints each frame's largest
# channel difference (0 to 255) and fails when any exceeds the tolerance.
# Without a reference yet, the capture becomes the reference.
# Usage: bench/compare_frames.sh REFERENCE_DIR [BUILD_DIR]
#   (BUILD_DIR default: build, with the demo built; environment: RATE frames
#   per demo second, default 2; FROM, TO, default 0 and 301; TOLERANCE,
#   default 1)
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 REFERENCE_DIR [BUILD_DIR]" >&2; exit 2; }
reference="$1"
build="$(cd "${2:-build}" && pwd)"
[ -x "$build/demoplayer" ] && [ -x "$build/demotool" ] && [ -f "$build/demo/demo.vtl" ] ||
  { echo "build demoplayer, demotool and demo_data first" >&2; exit 1; }
rate="${RATE:-2}" from="${FROM:-0}" to="${TO:-301}" tolerance="${TOLERANCE:-1}"

capture() {
  "$build/demoplayer" -C "$build/demo" --capture "$1" --capture-rate "$rate" --from "$from" --to "$to" 2>/dev/null
}

if [ ! -d "$reference" ]; then
  capture "$reference"
  echo "reference: $(ls "$reference" | wc -l) frames written to $reference"
  exit 0
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
capture "$work/frames"
"$build/demotool" compare "$reference" "$work/frames" --tolerance "$tolerance"
