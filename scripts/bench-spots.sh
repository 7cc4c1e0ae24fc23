#!/usr/bin/env bash
# Spot removal and under-eye lightening on the quality benchmark's portraits: bench_spots
# (release build) plants 30 spots per face, runs the library through its public API at despot
# 0, 50 and 100 (soften 0 and 60) and measures what is left of each spot and the change
# elsewhere, then the under-eye darkness at under-eye 0, 50 and 100 and the correction's
# steepest step. The table goes to stdout and to the output directory with the pictures
# (default build/spots). The cost is bench_face_corrections (Google Benchmark).
#
#   scripts/bench-spots.sh [OUTPUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

out=${1:-build/spots}
mkdir -p "$out"
cmake --preset release >/dev/null
cmake --build build/release -j4 --target bench_spots bench_face_corrections hnx >/dev/null
echo "=== bench_spots (release build of $(git rev-parse --short HEAD), $(date -u +%FT%TZ))"
build/release/bin/bench_spots "$out" 2> >(grep -v "libpng warning" >&2)
build/release/bin/bench_face_corrections --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
