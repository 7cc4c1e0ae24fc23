#!/usr/bin/env bash
# What a whole preview frame costs, beside a copy of the frame and a classical OpenCV retouch:
#  1. bench_frame_process from the stagetimes build (release with ZELTO_STAGE_TIMES): every
#     case in ms, the ratios ours / copy and OpenCV / ours, the stage times, wall time beside
#     the caller's CPU time and the worker's task time, and the heap of one handle;
#  2. instructions per frame, whole and per stage, of Process (identity runtime, all threads):
#     on aarch64 under qemu with the counting plugin of scripts/bench-arm.sh when
#     tools/armbench/count_plugin.c is in the tree, otherwise of the x86 release build under
#     callgrind.
#
#   scripts/bench-frame.sh                       everything (a few minutes)
#   scripts/bench-frame.sh --benchmark_filter=X  only the benchmarks matching X (other flags
#                                                of Google Benchmark pass through as well)
#   ZELTO_SKIP_COUNTS=1 scripts/bench-frame.sh   without the instruction counts
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset stagetimes >/dev/null
cmake --build build/stagetimes -j8 --target bench_frame_process hnx >/dev/null
echo "=== bench_frame_process (stagetimes build of $(git rev-parse --short HEAD), $(date -u +%FT%TZ))"
build/stagetimes/bin/bench_frame_process --benchmark_min_time=0.2 --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true "$@" 2>&1 | grep -v "libpng warning"

[[ ${ZELTO_SKIP_COUNTS:-0} == 1 ]] && exit 0

cmake --preset release >/dev/null
cmake --build build/release -j8 --target bench_frame_process hnx >/dev/null
work=build/frame-counts
mkdir -p "$work"
frames=3
cases=("1080p 1 60 off" "1080p 1 95 on" "1080p 3 95 on" "3840x2160 1 95 on" "3840x2160 3 95 on" "4000x3000 1 95 on"
  "4000x3000 3 95 on")
row() { printf '%-36s %12s %10s %10s %10s %10s %10s\n' "$@"; }
millions() { awk -v n="$1" -v f="$2" 'BEGIN { printf "%.3fM", n / f / 1e6 }'; }

# The stage marks read clocks only: both builds must give the same output bytes.
for c in "1080p 3 95 on" "4000x3000 1 60 off"; do
  read -r size faces level tables <<<"$c"
  with=$(build/stagetimes/bin/bench_frame_process --frames $size $faces $level $tables 2 2>/dev/null)
  without=$(build/release/bin/bench_frame_process --frames $size $faces $level $tables 2 2>/dev/null)
  [[ $with == "$without" ]] && same=same || same=DIFFERENT
  echo "output with and without stage marks, $size/faces:$faces/soften:$level/colour:$tables: $same (${without##* })"
done

plugin_source=tools/armbench/count_plugin.c
if [[ -e $plugin_source ]]; then
  # Arm: the aarch64 library under a small driver (bench/frame/arm), run by qemu-aarch64 with
  # the counting plugin of scripts/bench-arm.sh, which counts all threads between two
  # addresses. Stage windows run from one stage's entry to the next one's; the finish is
  # what the whole frame leaves. The first frame of a run (buffers allocated) is not counted.
  cmake --preset aarch64 >/dev/null
  cmake --build build/aarch64 -j8 --target zelto_core zeltoprop >/dev/null
  gcc -O2 -shared -fPIC -Wall -Wextra -Werror -o "$work/count_plugin.so" "$plugin_source"
  aarch64-linux-gnu-g++ -std=c++17 -O2 -no-pie -ffp-contract=off -Wall -Wextra -Werror \
    -Iinclude -Isrc -Ibench -Itests -Iplatform/hnx -DZELTO_SOURCE_DIR="\"$PWD\"" -o "$work/frame_counts" \
    bench/frame/arm/frame_counts.cpp bench/frame/frame_file.cpp bench/frame/frame_window.cpp \
    bench/frame/runtime_switch.cpp tests/support/identity_hnx.cpp bench/frame/heap_meter.cpp bench/frame/quiet_log.cpp \
    platform/hnx/onnx_shape.cpp build/aarch64/src/libzelto_core.a \
    -Lbuild/aarch64/lib -lzeltoprop -lcjson -lpthread -ldl -Wl,-rpath,"$PWD/build/aarch64/lib" \
    -Wl,--wrap=malloc -Wl,--wrap=calloc -Wl,--wrap=realloc -Wl,--wrap=free
  address() { aarch64-linux-gnu-nm "$work/frame_counts" | awk -v s="$1" '$3 == s { print "0x" $1 }'; }
  # Instructions of each window but the first (the first frame's), averaged.
  window() {  # frame-file soften colour begin end
    qemu-aarch64 -plugin "$work/count_plugin.so,begin=$(address "$4"),end=$(address "$5")" \
      "$work/frame_counts" "$1" "$2" "$3" "$frames" 2>&1 >/dev/null |
      awk '/^armbench instructions/ { if (++n > 1) { s += $3; m++ } } END { printf "%.0f", m ? s / m : 0 }'
  }
  process=zeltoGlimraProcess
  masks=_ZN5zelto10FacialMask13updateFaceRoiEPK5ImagePK8FaceInfo
  soften=_ZN5zelto10SkinSoften7processEPNS_12FrameContextE
  colour=_ZN5zelto11ColorAdjust7processEPNS_12FrameContextE
  finish=_ZN5zelto11ImageBundle6finishEPNS_12FrameContextE
  echo
  echo "=== instructions per frame on aarch64 (qemu-aarch64 and tools/armbench/count_plugin.c, identity runtime, all threads)"
  row case total setup masks soften color finish
  for c in "${cases[@]}"; do
    read -r size faces level tables <<<"$c"
    file=$work/$size-$faces.nv21
    [[ -e $file ]] || build/release/bin/bench_frame_process --write-frame "$size" "$faces" "$file" 2>/dev/null
    total=$(qemu-aarch64 -plugin "$work/count_plugin.so,begin=$(address benchFrameWindow),end=$(address benchFrameWindowEnd)" \
      "$work/frame_counts" "$file" "$level" "$tables" "$frames" 2>&1 >/dev/null | awk '/^armbench instructions/ { print $3 }')
    s1=$(window "$file" "$level" "$tables" $process $masks)
    s2=$(window "$file" "$level" "$tables" $masks $soften)
    s3=$(window "$file" "$level" "$tables" $soften $colour)
    s4=$(window "$file" "$level" "$tables" $colour $finish)
    s5=$(awk -v t="$total" -v f=$frames -v a="$s1" -v b="$s2" -v c="$s3" -v d="$s4" 'BEGIN { r = t / f - a - b - c - d; printf "%.0f", (r > 0 ? r : 0) }')
    row "$size/faces:$faces/soften:$level/colour:$tables" "$(millions "$total" $frames)" "$(millions "$s1" 1)" \
      "$(millions "$s2" 1)" "$(millions "$s3" 1)" "$(millions "$s4" 1)" "$(millions "$s5" 1)"
  done
  exit 0
fi

# x86 (until the Arm counter is on this branch): callgrind over the same frames.
inclusive() {  # callgrind-file pattern: inclusive instructions of the matching functions
  callgrind_annotate --inclusive=yes --threshold=100 "$1" 2>/dev/null |
    awk -v pat="$2" '$0 ~ pat { gsub(",", "", $1); s += $1 } END { printf "%.0f", s }'
}
echo
echo "=== instructions per frame (x86-64 release build under callgrind, identity runtime; total: all threads,"
echo "    stages: their calling-thread part, worker: every task the worker ran)"
row case total masks soften color finish worker
for c in "${cases[@]}"; do
  read -r size faces level tables <<<"$c"
  out=$work/$size-$faces-$level-$tables.callgrind
  valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out" \
    build/release/bin/bench_frame_process --frames "$size" "$faces" "$level" "$tables" "$frames" >/dev/null 2>&1
  figures=()
  for pat in 'PROGRAM TOTALS' 'FacialMask::(updateFaceRoi|calcSkinMask)\(' 'SkinSoften::process\(' \
      'ColorAdjust::process\(' 'ImageBundle::finish\(' 'WorkerPool::workerLoop\('; do
    figures+=("$(millions "$(inclusive "$out" "$pat")" $frames)")
  done
  row "$size/faces:$faces/soften:$level/colour:$tables" "${figures[@]}"
done
