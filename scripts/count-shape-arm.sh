#!/usr/bin/env bash
# AArch64 instructions of one face-shape call (the armbench case shape_1080p_face600, ours
# only), per region pixel (luma pixels and chroma pairs), counted under qemu-aarch64 with
# tools/armbench/count_plugin.c. Needs only the aarch64 preset's cross toolchain; nothing is
# downloaded. scripts/bench-arm.sh runs the same case beside its OpenCV peer.
#
#   scripts/count-shape-arm.sh [LEVEL]     all four controls at LEVEL (default 100)
set -euo pipefail
cd "$(dirname "$0")/.."
work=build/armbench
mkdir -p "$work"
cmake --preset aarch64 >/dev/null
cmake --build build/aarch64 -j4 --target zelto_core zeltolog zeltoprop hnx >/dev/null
gcc -O2 -shared -fPIC -Wall -Wextra -Werror -o "$work/count_plugin.so" tools/armbench/count_plugin.c
aarch64-linux-gnu-g++ -std=c++17 -O2 -no-pie -ffp-contract=off -Wall -Wextra -Werror -Iinclude -Isrc \
  -o "$work/shape_count" tools/armbench/shape_count.cpp build/aarch64/src/libzelto_core.a \
  -Lbuild/aarch64/lib -lzeltolog -lzeltoprop -lhnx -lcjson -lpthread -Wl,-rpath,"$PWD/build/aarch64/lib"
address() { aarch64-linux-gnu-nm "$work/shape_count" | awk -v s="$1" '$3 == s { print "0x" $1 }'; }
out=$(qemu-aarch64 -L /usr/aarch64-linux-gnu \
  -plugin "$work/count_plugin.so,begin=$(address armbenchBegin),end=$(address armbenchEnd)" \
  "$work/shape_count" "${1:-100}" 2>&1)
count=$(awk '/^armbench instructions/ { print $3 }' <<<"$out")
pixels=$(awk '/^pixels/ { print $2 }' <<<"$out")
awk -v c="$count" -v p="$pixels" 'BEGIN { printf "instructions %d, %.2f per region pixel\n", c, c / p }'
