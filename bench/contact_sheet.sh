#!/usr/bin/env bash
# The whole bundled show at a glance: captures it at one frame per demo second
# (0 to 300 s, 640 x 360) and lays the frames out on one contact sheet, 20 to a
# row (a row is 20 seconds).
# Usage: bench/contact_sheet.sh [OUT.png] [BUILD_DIR]   (defaults: contact_sheet.png, build)
set -euo pipefail
out="$(realpath -m "${1:-contact_sheet.png}")"
build="$(cd "${2:-build}" && pwd)"
[ -x "$build/demoplayer" ] && [ -f "$build/demo/demo.vtl" ] || { echo "build the demo first (scripts/setup.sh)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$build/demo" "$work/demo"
sed -i 's/^resolution .*/resolution 640 360/' "$work/demo/tovrik/demo.cfg"
"$build/demoplayer" -C "$work/demo" --capture "$work/frames" --capture-rate 1 --from 0 --to 300.5 >/dev/null 2>&1
"$build/demotool" sheet "$work/frames" "$out" --columns 20 --width 96
