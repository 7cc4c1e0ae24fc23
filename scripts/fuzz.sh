#!/usr/bin/env bash
# Runs the libFuzzer programs of tests/fuzz.
#
#   scripts/fuzz.sh [x86|aarch64] [seconds per program] [parallel jobs]
#
#   x86       clang with AddressSanitizer + UndefinedBehaviorSanitizer (preset fuzz)
#   aarch64   clang cross build with UndefinedBehaviorSanitizer, run under qemu-aarch64, where
#             the NEON paths run (preset fuzz-aarch64); the harness's buffers end at an
#             inaccessible page instead of AddressSanitizer's red zones
#
# Long runs, for example eight hours on eight cores:
#   scripts/fuzz.sh x86 28800 8
#   scripts/fuzz.sh aarch64 28800 8
# The corpus grows in build/<preset>/corpus/<program> (seeded from tests/fuzz/corpus); a
# crash is written to build/<preset>/artifacts and stops the run with a non-zero status.
# Add a crash input to tests/fuzz/regressions/api once it is mended: every build replays it.
# ZELTO_FUZZ_ONLY=api (or model_config) runs one program.
set -euo pipefail
cd "$(dirname "$0")/.."

arch=${1:-x86}
seconds=${2:-60}
jobs=${3:-1}
case "$arch" in
  x86) preset=fuzz; run=() ;;
  aarch64) preset=fuzz-aarch64; run=(qemu-aarch64) ;;
  *) echo "usage: $0 [x86|aarch64] [seconds] [jobs]" >&2; exit 2 ;;
esac

cmake --preset "$preset" >/dev/null
cmake --build "build/$preset" -j "$(nproc)" --target fuzz_api fuzz_model_config
# The library's shared pieces link the shared sanitizer runtime, which therefore cannot be
# first in the program's library list.
export ASAN_OPTIONS="verify_asan_link_order=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:${UBSAN_OPTIONS:-}"

artifacts="build/$preset/artifacts/"
mkdir -p "$artifacts"
for program in ${ZELTO_FUZZ_ONLY:-api model_config}; do
  corpus="build/$preset/corpus/$program"
  mkdir -p "$corpus"
  echo "=== fuzz_$program on $arch for ${seconds}s, $jobs job(s)"
  # Fork mode restarts its workers now and then, which also bounds the memory that qemu keeps
  # for every thread that the library has started and joined.
  "${run[@]}" "build/$preset/bin/fuzz_$program" -fork="$jobs" -max_total_time="$seconds" \
    -rss_limit_mb=4096 -timeout=30 -print_final_stats=1 -artifact_prefix="$artifacts" \
    "$corpus" "tests/fuzz/corpus/$program"
done
