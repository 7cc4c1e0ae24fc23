#!/usr/bin/env bash
# Instructions that one call of each picture operation executes on 64-bit Arm, ours beside a
# peer (libyuv, OpenCV, or a copy of the frame for the finish), per output pixel.
#
# The aarch64 build of the library is linked into a small driver (tools/armbench) that runs
# one operation between two marker functions; qemu-aarch64 runs it with a plugin of ours
# (tools/armbench/count_plugin.c) that counts the instructions executed between the markers,
# on all threads. The peers are Debian's arm64 libyuv and OpenCV, fetched with apt-get
# download and unpacked into build/armbench/root (nothing is installed system-wide).
#
#   scripts/bench-arm.sh              the table; a "before" column when
#                                     tools/armbench/before.txt exists
#   scripts/bench-arm.sh --save FILE  also write the raw figures (case ours peer) to FILE
#   scripts/bench-arm.sh CASE...      only these cases (armbench list names them)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
work=$root/build/armbench
save=""
if [[ ${1:-} == --save ]]; then
  save=$2
  shift 2
fi
mkdir -p "$work/debs"

# Peers and what they load, arm64, unpacked into a scratch folder.
packages=(libyuv0 libjpeg62-turbo libopencv-core406 libopencv-core-dev libopencv-imgproc406 libtbb12 libblas3 liblapack3
  libgfortran5 libglx0 libglvnd0 libx11-6 libxcb1 libxau6 libxdmcp6 libbsd0 libmd0 zlib1g)
if [[ ! -e $work/root/.unpacked ]]; then
  (cd "$work/debs" && apt-get download "${packages[@]/%/:arm64}" >/dev/null 2>&1)
  for deb in "$work"/debs/*.deb; do dpkg-deb -x "$deb" "$work/root"; done
  touch "$work/root/.unpacked"
fi
lib=$work/root/usr/lib/aarch64-linux-gnu
runpath=$lib:$lib/blas:$lib/lapack:$work/root/lib/aarch64-linux-gnu

cmake --preset aarch64 >/dev/null
cmake --build build/aarch64 -j8 --target zelto_core zeltolog zeltoprop hnx >/dev/null

gcc -O2 -shared -fPIC -Wall -Wextra -Werror -o "$work/count_plugin.so" tools/armbench/count_plugin.c
# Not position-independent, so the markers' addresses in the file are those that run.
aarch64-linux-gnu-g++ -std=c++17 -O2 -no-pie -ffp-contract=off -Wall -Wextra -Werror \
  -Iinclude -Isrc -isystem /usr/include/opencv4 -isystem "$work/root/usr/include/aarch64-linux-gnu/opencv4" \
  -o "$work/armbench" tools/armbench/armbench.cpp build/aarch64/src/libzelto_core.a \
  -Lbuild/aarch64/lib -lzeltolog -lzeltoprop -lhnx -lcjson -lpthread \
  "$lib/libyuv.so.0" "$lib/libopencv_imgproc.so.406" "$lib/libopencv_core.so.406" \
  -Wl,-rpath-link,"$runpath" -Wl,-rpath,"$root/build/aarch64/lib"

address() { aarch64-linux-gnu-nm "$work/armbench" | awk -v s="$1" '$3 == s { print "0x" $1 }'; }
plugin="$work/count_plugin.so,begin=$(address armbenchBegin),end=$(address armbenchEnd)"

run() {  # case impl -> instructions per output pixel, or "-"
  local out
  out=$(qemu-aarch64 -E LD_LIBRARY_PATH="$runpath" -plugin "$plugin" "$work/armbench" "$1" "$2" 2>&1)
  local pixels count
  pixels=$(awk '/^pixels/ { print $2 }' <<<"$out")
  count=$(awk '/^armbench instructions/ { print $3 }' <<<"$out")
  if [[ -z $count ]]; then echo "-"; else awk -v c="$count" -v p="$pixels" 'BEGIN { printf "%.2f", c / p }'; fi
}

cases=("$@")
if [[ ${#cases[@]} -eq 0 ]]; then
  mapfile -t cases < <(qemu-aarch64 -E LD_LIBRARY_PATH="$runpath" "$work/armbench" list)
fi
before=tools/armbench/before.txt
[[ -n $save ]] && : >"$save"
printf '%-26s %8s %8s %8s %8s\n' "case (instr./pixel)" before ours peer ratio
for c in "${cases[@]}"; do
  ours=$(run "$c" ours)
  peer=$(run "$c" peer)
  old=$( [[ -e $before ]] && awk -v c="$c" '$1 == c { print $2 }' "$before" || true)
  ratio=$(awk -v a="$ours" -v b="$peer" 'BEGIN { if (b == "-" || b == 0) print "-"; else printf "%.2f", a / b }')
  printf '%-26s %8s %8s %8s %8s\n' "$c" "${old:--}" "$ours" "$peer" "$ratio"
  [[ -n $save ]] && echo "$c $ours $peer" >>"$save"
done
