#!/usr/bin/env bash
# Start-up time and memory of the bundled demo:
# - `demoplayer --check` (everything up to the first frame, headless) against
#   `mpg123 -t` decoding the demo's track, best of RUNS each, and their ratio
#   (target: at most 0.6);
# - peak resident memory of a full 301 s capture at 1 frame per second
#   (target: at most 150 MB);
# - the floor under both on this machine: a bare hidden GL context drawing one
#   quad (build/startup_floor), its time and peak memory.
# Usage: bench/startup.sh [BUILD_DIR]   (default: build; needs the demo built,
# the mpg123 command and GNU time: scripts/setup.sh installs them)
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
[ -x "$build/demoplayer" ] && [ -f "$build/demo/demo.vtl" ] || { echo "build the demo first (scripts/setup.sh)" >&2; exit 1; }
command -v mpg123 >/dev/null || { echo "the mpg123 command is missing (scripts/setup.sh)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time is missing (scripts/setup.sh)" >&2; exit 1; }

runs="${RUNS:-5}"
track="$build/demo/tovrik/quellon.mp3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Best wall time of a command in seconds, over $runs runs.
best() {
  local best="" t
  for _ in $(seq "$runs"); do
    /usr/bin/time -f %e -o "$work/wall.txt" "$@" >/dev/null 2>&1
    t=$(tail -1 "$work/wall.txt")
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best="$t"; fi
  done
  echo "$best"
}

check=$(best "$build/demoplayer" -C "$build/demo" --check)
floor=$(best "$build/startup_floor")
decode=$(best mpg123 -q -t "$track")
awk -v c="$check" -v d="$decode" 'BEGIN {
  printf "demoplayer --check   %6.2f s\nmpg123 -t (track)    %6.2f s\nratio                %6.2f (target <= 0.6)\n", c, d, (d > 0 ? c / d : 0)
}'
/usr/bin/time -f %M -o "$work/floor.txt" "$build/startup_floor" >/dev/null 2>&1
awk -v f="$floor" -v d="$decode" -v k="$(tail -1 "$work/floor.txt")" 'BEGIN {
  printf "GL floor (bare context, one quad) %6.2f s = %.2f of mpg123 -t, peak %.1f MB\n", f, (d > 0 ? f / d : 0), k / 1024
}'

/usr/bin/time -v -o "$work/time.txt" "$build/demoplayer" -C "$build/demo" --capture "$work/frames" --capture-rate 1 >/dev/null 2>&1
peak=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
frames=$(find "$work/frames" -name 'frame_*.png' | wc -l)
awk -v k="$peak" -v n="$frames" 'BEGIN { printf "capture peak RSS     %6.1f MB (%d frames at 1 per second, target <= 150)\n", k / 1024, n }'
