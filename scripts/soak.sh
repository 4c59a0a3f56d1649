#!/usr/bin/env bash
# Plays the whole bundled demo headless twice under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/), with pauses, scrubbing both ways
# and random glides injected at the platform layer (tests/soak/soak_player.cpp),
# and samples resident memory and the live heap. Fails on any sanitizer
# report, a play that does not end with status 0, or a second play that needs
# more memory than the first (which visits every scene, so all the player
# makes once exists): resident memory at its peak, or the live heap left
# after the play.
# Takes about twelve minutes. Usage: scripts/soak.sh [SEED]
set -euo pipefail
cd "$(dirname "$0")/.."
seed="${1:-1}"
scripts/setup.sh --sanitize >/dev/null

log=build-asan/soak.log
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# A small quarantine, so freed memory held for use-after-free checks does not
# pass for growth.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:quarantine_size_mb=32"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
echo "soak: playing twice with seed $seed (log: $log)"
set +e
build-asan/soak_player build-asan/demo "$seed" >"$log" 2>&1
status=$?
set -e
grep -E "^soak: (play|.*growth)" "$log" || true
if grep -qE "ERROR: (Address|Leak)Sanitizer|runtime error:" "$log"; then
  echo "soak: sanitizer report, see $log"
  grep -m5 -E "ERROR: (Address|Leak)Sanitizer|runtime error:" "$log"
  exit 1
fi
[ "$status" -eq 0 ] && echo "soak: passed" || echo "soak: FAILED (status $status), see $log"
exit "$status"
