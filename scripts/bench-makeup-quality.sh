#!/usr/bin/env bash
# How the make-up looks and where it lands: bench_makeup_quality (release build) drives the
# library through its public API on the quality benchmark's portraits with lip colour, blush
# and whiter teeth at 100 and measures each from dlib's 68 landmarks against the same
# handle's frame at level 0 (docs/makeup.md explains the columns). The table goes to stdout
# and to the output directory with a before/after picture per portrait (default
# build/makeup_quality).
#
#   scripts/bench-makeup-quality.sh [OUTPUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

out=${1:-build/makeup_quality}
mkdir -p "$out"
cmake --preset release >/dev/null
cmake --build build/release -j4 --target bench_makeup_quality hnx >/dev/null
echo "=== bench_makeup_quality (release build of $(git rev-parse --short HEAD), $(date -u +%FT%TZ))"
echo "pictures in $out"
build/release/bin/bench_makeup_quality "$out" 2> >(grep -v "libpng warning" >&2)
