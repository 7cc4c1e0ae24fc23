#!/usr/bin/env bash
# Pictures of the face-shape controls on the sample portrait (release build): each control at
# 0, 50 and 100 (the chin also at -100), and the portrait under straight lines before and after
# all four at 100. The pictures go to the output directory (default build/shape-grid).
#
#   scripts/bench-shape-grid.sh [OUTPUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

out=${1:-build/shape-grid}
mkdir -p "$out"
cmake --preset release >/dev/null
cmake --build build/release -j4 --target bench_shape_grid hnx >/dev/null
build/release/bin/bench_shape_grid "$out" 2> >(grep -v "libpng warning" >&2)
