#!/usr/bin/env bash
# How steady the retouched face stays over time: bench_steady (release build) runs ours with
# dlib's detector afresh on every frame and with the live tracking (tools/tracking), beside
# per-frame guided and bilateral filters at the texture ours keeps, on the sample portrait
# with fresh noise in every frame (two noise levels, soften 60 and 95) and on the opencv-doc
# sample video. Prints the tables (temporal noise ratio, swing of the face's mean luma,
# consecutive-frame flicker) and writes a plot of the face's mean luma per frame,
# steady_brightness.png, to the output directory (default build/steady). Not part of the
# test command; about a minute and a half on one core.
#
#   scripts/bench-steady.sh [OUTPUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

out=${1:-build/steady}
mkdir -p "$out"
cmake --preset release >/dev/null
cmake --build build/release -j4 --target bench_steady hnx >/dev/null
echo "=== bench_steady (release build of $(git rev-parse --short HEAD), $(date -u +%FT%TZ))"
start=$(date +%s)
build/release/bin/bench_steady "$out" | tee "$out/steady.md"
echo "bench-steady.sh took $(($(date +%s) - start)) s"
