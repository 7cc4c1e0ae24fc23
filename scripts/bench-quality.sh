#!/usr/bin/env bash
# How the retouch looks to a camera engineer: bench_quality (release build) drives the
# library through its public API on real portraits (faces 60 to 450 pixels wide, each alone
# and beside a copy of itself) at soften levels 0-100 and measures, from dlib's 68 landmarks,
# the skin texture kept, the edges kept, the luma shift of the skin and of the cheek and
# forehead patches, the rim along the face's outline and hairline, and the change outside the
# faces; beside it a guided and a bilateral filter at the same texture, the temporal noise
# and brightness swing of a still portrait with fresh noise per frame, and how alike the
# one-face and two-face networks retouch the same face. The table goes to stdout and to the
# output directory with the pictures (default build/quality).
#
#   scripts/bench-quality.sh [OUTPUT_DIR] [--ours]    # --ours: our measures alone, quick
set -euo pipefail
cd "$(dirname "$0")/.."

out=${1:-build/quality}
mkdir -p "$out"
cmake --preset release >/dev/null
cmake --build build/release -j4 --target bench_quality hnx >/dev/null
library=$(git log -1 --format=%h -- src include models platform)
echo "=== bench_quality (release build of $(git rev-parse --short HEAD), library sources as of $library, $(date -u +%FT%TZ))"
echo "pictures in $out"
start=$(date +%s)
build/release/bin/bench_quality "$out" "${@:2}" 2> >(grep -v "libpng warning" >&2)
echo "bench-quality.sh took $(($(date +%s) - start)) s"
