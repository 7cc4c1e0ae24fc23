#!/usr/bin/env bash
# Builds the release benchmarks and runs each, our operations beside libyuv / OpenCV.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build build/release -j "$(nproc)"
for bench in build/release/bin/bench_*; do
  echo "=== $(basename "$bench")"
  "$bench" "$@"
done
