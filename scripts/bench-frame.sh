#!/usr/bin/env bash
# What a whole preview frame costs, beside a copy of the frame and a classical OpenCV retouch:
#  1. bench_frame_process from the stagetimes build (release with ZELTO_STAGE_TIMES): every
#     case in ms, the ratios ours / copy and OpenCV / ours, the stage times, wall time beside
#     the caller's CPU time and the worker's task time, and the heap of one handle;
#  2. instructions per frame, whole and per stage, of the release build's Process (identity
#     runtime) counted by callgrind on all threads of the program.
#
#   scripts/bench-frame.sh                       everything (a few minutes)
#   scripts/bench-frame.sh --benchmark_filter=X  only the benchmarks matching X (other flags
#                                                of Google Benchmark pass through as well)
#   ZELTO_SKIP_COUNTS=1 scripts/bench-frame.sh   without the instruction counts
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset stagetimes >/dev/null
cmake --build build/stagetimes -j8 --target bench_frame_process hnx >/dev/null
echo "=== bench_frame_process (stagetimes build, main $(git rev-parse --short HEAD))"
build/stagetimes/bin/bench_frame_process --benchmark_min_time=0.3 "$@" 2>&1 | grep -v "libpng warning"

[[ ${ZELTO_SKIP_COUNTS:-0} == 1 ]] && exit 0

cmake --preset release >/dev/null
cmake --build build/release -j8 --target bench_frame_process hnx >/dev/null
work=build/release/frame-counts
mkdir -p "$work"
frames=3
# Inclusive instructions of the functions whose names match a pattern, summed.
inclusive() {  # file pattern
  callgrind_annotate --inclusive=yes --threshold=100 "$1" 2>/dev/null |
    awk -v pat="$2" '$0 ~ pat { gsub(",", "", $1); s += $1 } END { printf "%.0f", s }'
}
echo
echo "=== instructions per frame (x86-64 release build under callgrind, identity runtime, all threads)"
printf '%-36s %12s %10s %10s %10s %10s %10s\n' case total masks soften color finish worker
for c in "1080p 1 60 off" "1080p 1 95 on" "1080p 3 95 on" "4000x3000 1 95 on" "4000x3000 3 95 on"; do
  read -r size faces soften colour <<<"$c"
  out=$work/$size-$faces-$soften-$colour.callgrind
  valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out" \
    build/release/bin/bench_frame_process --frames "$size" "$faces" "$soften" "$colour" "$frames" >/dev/null 2>&1
  row=()
  for pat in ':benchFrameWindow ' 'FacialMask::(updateFaceRoi|calcSkinMask)\(' 'SkinSoften::process\(' \
      'ColorAdjust::process\(' 'ImageBundle::finish\(' 'WorkerPool::workerLoop\('; do
    row+=("$(awk -v n="$(inclusive "$out" "$pat")" -v f=$frames 'BEGIN { printf "%.2fM", n / f / 1e6 }')")
  done
  printf '%-36s %12s %10s %10s %10s %10s %10s\n' "$size/faces:$faces/soften:$soften/colour:$colour" "${row[@]}"
done
