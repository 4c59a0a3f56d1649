#!/usr/bin/env bash
# Frames per second of each effect of the bundled demo, alone on the timeline,
# rendered by `demoplayer --capture` at render size 1024 x 512 (resolution
# 1024 768). Frame capture includes reading the frame back and writing a PNG,
# so the figures are a floor for live playback.
# Usage: bench/effect_fps.sh [BUILD_DIR]   (default: build; needs the demo built)
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
[ -x "$build/demoplayer" ] && [ -f "$build/demo/demo.vtl" ] || { echo "build the demo first (scripts/setup.sh)" >&2; exit 1; }

frames=40
rate=20
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# name | timeline lines (separated by ';;') | start time
cases=(
  "layer|name=tovrik/fx/layer/dawn.fx start=0 end=20|10"
  "text|name=tovrik/fx/text/title.fx start=0 end=20|10"
  "glow|name=tovrik/fx/glow/dawn.fx start=0 end=20|10"
  "spektrometri|name=tovrik/fx/spektrometri/spectrum.fx start=20 end=52|24"
  "bumpheight|name=tovrik/fx/basicmesh/plasma_bump.fx start=36 end=52 out=maskBump|40"
  "basicmesh|name=tovrik/fx/basicmesh/plasma_bump.fx start=36 end=52 out=maskBump;;name=tovrik/fx/basicmesh/mask.fx start=36 end=52|40"
  "breaker|name=tovrik/fx/breaker/burst.fx start=108 end=120|110"
  "sorver|name=tovrik/fx/sorver/lathe.fx start=116 end=140|126"
  "projectioner|name=tovrik/fx/projectioner/stage.fx start=140 end=172|160"
  "meshi|name=tovrik/fx/meshi/head.fx start=52 end=84|66"
  "motion|name=tovrik/fx/motion/mask.fx start=84 end=108|100"
  "curvex|name=tovrik/fx/curvex/knot.fx start=140 end=156|148"
  "box|name=tovrik/fx/box/frame.fx start=156 end=172|164"
  "springy|name=tovrik/fx/springy/tube.fx start=172 end=196|180"
  "springer|name=tovrik/fx/springer/swarm.fx start=260 end=284|270"
  "twist|name=tovrik/fx/twist/peak.fx start=196 end=228|206"
  "cubetube|name=tovrik/fx/cubetube/lead.fx start=228 end=260|236"
)

printf '%-14s %8s\n' effect fps
for entry in "${cases[@]}"; do
  IFS='|' read -r name lines start <<<"$entry"
  demo="$work/$name"
  cp -r "$build/demo" "$demo"
  printf '%s\n' "${lines//;;/$'\n'}" > "$demo/tovrik/timeline.txt"
  sed -i 's/^resolution .*/resolution 1024 768/' "$demo/tovrik/demo.cfg"
  end=$(awk "BEGIN { print $start + $frames / $rate }")
  # Start-up (assets, music decode, scripts) is timed alone and taken off.
  t0=$(date +%s.%N)
  "$build/demoplayer" -C "$demo" --check 2>/dev/null
  t1=$(date +%s.%N)
  "$build/demoplayer" -C "$demo" --capture "$demo/frames" --capture-rate "$rate" --from "$start" --to "$end" 2>/dev/null
  t2=$(date +%s.%N)
  awk -v n="$name" -v f="$frames" -v a="$t0" -v b="$t1" -v c="$t2" \
    'BEGIN { printf "%-14s %8.1f\n", n, f / ((c - b) - (b - a)) }'
done
