#!/usr/bin/env bash
# Installs what demoplayer needs (Debian packages, when missing), then
# configures and builds it. Usage: scripts/setup.sh [--sanitize]
# BUILD_DIR picks the build directory (default: build, or build-asan with --sanitize).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri libegl1 libegl-mesa0
  libpng-dev libjpeg62-turbo-dev zlib1g-dev
  libmpg123-dev libkissfft-dev libmp3lame-dev
  libfreetype-dev libfontconfig-dev fonts-liberation fonts-dejavu-core
  libimgui-dev
  libgtest-dev libbenchmark-dev
  assimp-utils
  mpg123 time ffmpeg
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

sanitize=OFF
if [ "${1:-}" = "--sanitize" ]; then sanitize=ON; fi
build_dir="${BUILD_DIR:-build}"
if [ "$sanitize" = ON ] && [ -z "${BUILD_DIR:-}" ]; then build_dir=build-asan; fi

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMOPLAYER_SANITIZE="$sanitize" >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
