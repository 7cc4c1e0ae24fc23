#!/usr/bin/env bash
# Installs the dependencies, then builds and runs every test in five builds:
#   release   the shipped configuration (vector kernels through SIMDe on x86)
#   scalar    every picture kernel forced onto its scalar reference
#   asan      AddressSanitizer + UndefinedBehaviorSanitizer
#   tsan      ThreadSanitizer
#   aarch64   cross-compiled for 64-bit Arm (real NEON, the inference stand-in on Debian's
#             arm64 OpenCV), run under qemu-aarch64
# Set ZELTO_PRESETS="release asan" to run a subset. Set ZELTO_SKIP_DEPS=1 to skip the install.
# Every build replays the fuzz corpus and regression inputs (ctest fuzz.*); afterwards a short
# libFuzzer run (20 s over the public functions, 10 s over the model configuration, 10 s over
# the vector kernels against their scalar twins, x86 with ASan and UBSan) follows unless
# ZELTO_SKIP_FUZZ=1. Long runs: scripts/fuzz.sh.
# After the release build's tests, scripts/check-install.sh installs it into a scratch prefix,
# builds and runs the out-of-tree consumer (CMake and pkg-config), checks the installed
# GStreamer element, and builds and checks the Debian packages for amd64 and arm64.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${ZELTO_SKIP_DEPS:-0}" != "1" ]; then
  scripts/install-deps.sh
fi

jobs=$(nproc)
# Each phase line carries the minutes and seconds since the start, to see where CI's time goes.
phase() { printf '=== [%dm%02ds] %s\n' $((SECONDS / 60)) $((SECONDS % 60)) "$*"; }
presets=${ZELTO_PRESETS:-"release scalar asan tsan aarch64"}
for preset in $presets; do
  phase "${preset}: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build "build/$preset" -j "$jobs"
  phase "${preset}: tests"
  ctest --test-dir "build/$preset" -j "$jobs" --output-on-failure --timeout 900
  if [ "$preset" = release ]; then
    phase "release: install, consumers and Debian packages"
    scripts/check-install.sh build/release
  fi
done
if [ "${ZELTO_SKIP_FUZZ:-0}" != "1" ]; then
  phase "short fuzz runs"
  short=$(mktemp -d)
  ZELTO_FUZZ_WORKDIR="$short" ZELTO_FUZZ_ONLY=api bash scripts/fuzz.sh x86 20 1
  ZELTO_FUZZ_WORKDIR="$short" ZELTO_FUZZ_ONLY=model_config bash scripts/fuzz.sh x86 10 1
  ZELTO_FUZZ_WORKDIR="$short" ZELTO_FUZZ_ONLY=kernels bash scripts/fuzz.sh x86 10 1
  rm -rf "$short"
fi
phase "all builds passed: $presets"
