#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer, in build-fuzz/) and runs each for SECONDS
# (default 60), starting from its seed corpus in fuzz/corpus/NAME. New inputs
# go to build-fuzz/corpus/NAME, crashes to build-fuzz/crashes/. Prints the
# executions per target and every crash; status 1 when one was found.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]   (targets: the NAME of fuzz/NAME_fuzz.cpp)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
shift || true
packages=(clang libclang-rt-dev)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The libraries and test packages the player itself needs.
BUILD_DIR=build scripts/setup.sh >/dev/null

build="$PWD/build-fuzz"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DDEMOPLAYER_FUZZ=ON -DDEMOPLAYER_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_all >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/*_fuzz.cpp; do
    name=$(basename "$source" .cpp)
    targets+=("${name%_fuzz}")
  done
fi

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# Leaks inside the GL driver are not ours; everything else is reported.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
mkdir -p "$build/crashes"
# A script's while loop may run its allowed 10,000,000 passes before it is
# stopped: seconds natively, over half a minute under the sanitizers and
# twice that on a busy machine, so an input has two minutes.
status=0
for name in "${targets[@]}"; do
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  log="$build/fuzz-$name.log"
  if "$build/${name}_fuzz" "$corpus" "$PWD/fuzz/corpus/$name" -max_total_time="$seconds" -timeout=120 \
      -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$build/crashes/$name-" >"$log" 2>&1; then
    result=ok
  else
    result=FAILED
    status=1
  fi
  runs=$(awk '/stat::number_of_executed_units/ { print $2 }' "$log")
  printf '%-12s %-6s %10s executions  (log: %s)\n' "$name" "$result" "${runs:-?}" "$log"
  if [ "$result" = FAILED ]; then
    grep -m3 -E "ERROR: |runtime error|SUMMARY" "$log" | sed 's/^/    /' || true
    ls "$build/crashes/$name-"* 2>/dev/null | sed 's/^/    input: /' || true
  fi
done
exit $status
