#!/usr/bin/env bash
# How the retouch looks to a camera engineer: bench_quality (release build) drives the
# library through its public API on real portraits at soften levels 0-100 and measures, from
# dlib's 68 landmarks, the skin texture kept, the edges kept, the skin luma shift and any
# change outside the face; beside it a guided and a bilateral filter at the same texture,
# and the temporal noise of a still portrait with fresh noise per frame. The table goes to
# stdout and to the output directory with the pictures (default build/quality).
#
#   scripts/bench-quality.sh [OUTPUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

out=${1:-build/quality}
mkdir -p "$out"
cmake --preset release >/dev/null
cmake --build build/release -j6 --target bench_quality hnx >/dev/null
library=$(git log -1 --format=%h -- src include models platform)
echo "=== bench_quality (release build of $(git rev-parse --short HEAD), library sources as of $library, $(date -u +%FT%TZ))"
echo "pictures in $out"
start=$(date +%s)
build/release/bin/bench_quality "$out" 2> >(grep -v "libpng warning" >&2)
echo "bench-quality.sh took $(($(date +%s) - start)) s"
