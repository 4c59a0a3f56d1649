#!/usr/bin/env bash
# Sets everything up, builds, and plays the bundled demo. Extra arguments go to
# the player (for example -window, -fps, --headless).
#
# Without a display (neither DISPLAY nor WAYLAND_DISPLAY set) there is nothing
# to play it on: the whole demo is rendered with its music to a video instead,
# build/bundled-demo.mp4 or the file PLAY_VIDEO names; extra arguments still go
# to the player (for example --to 30 for the first half minute).
# PLAY_BUILD_DIR plays from a build directory that is already built (its
# demoplayer and demo/), skipping the setup.
set -euo pipefail
caller_dir=$PWD
cd "$(dirname "$0")/.."

# Relative names are the caller's; the player changes to the demo directory.
absolute() {
  case "$1" in
    /*) printf '%s\n' "$1" ;;
    *) printf '%s\n' "$caller_dir/$1" ;;
  esac
}

if [ -n "${PLAY_BUILD_DIR:-}" ]; then
  build_dir=$(absolute "$PLAY_BUILD_DIR")
else
  scripts/setup.sh
  build_dir=$PWD/build
fi
player=$build_dir/demoplayer
demo=$build_dir/demo

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$player" -C "$demo" "$@"
fi

video=$(absolute "${PLAY_VIDEO:-$build_dir/bundled-demo.mp4}")
echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): rendering the demo with its music" >&2
echo "to $video at 30 frames per second instead of playing it." >&2
echo "The whole demo (301 s, 9030 frames) takes a long while on a software renderer (half an hour" >&2
echo "on a small machine); the progress line shows the time left, and Ctrl+C stops the capture." >&2
"$player" -C "$demo" --capture "$video" --capture-rate 30 "$@"
echo "The demo is in $video; play it with any video player." >&2
