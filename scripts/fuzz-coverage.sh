#!/usr/bin/env bash
# Line coverage of src/ by fuzz corpora, per folder, with llvm-cov (clang source-based
# coverage, no sanitizer). The corpora run through the replay drivers of
# tests/fuzz, the public functions on the identity runtime, the model configuration parser
# and the vector kernels against their scalar twins.
#
#   scripts/fuzz-coverage.sh [api corpus] [model_config corpus] [kernels corpus]
#
# Defaults: the committed corpora, tests/fuzz/corpus/api, tests/fuzz/corpus/model_config and
# tests/fuzz/corpus/kernels. The api inputs also include the failure sweeps and the regression
# inputs of tests/fuzz, the kernels inputs their regression inputs, if any
# (ZELTO_COVERAGE_CORPUS_ONLY=1 leaves them out).
set -euo pipefail
cd "$(dirname "$0")/.."

api=("${1:-tests/fuzz/corpus/api}")
[ "${ZELTO_COVERAGE_CORPUS_ONLY:-0}" = 1 ] || api+=(tests/fuzz/sweeps/api tests/fuzz/regressions/api)
config=${2:-tests/fuzz/corpus/model_config}
kernels=("${3:-tests/fuzz/corpus/kernels}")
if [ "${ZELTO_COVERAGE_CORPUS_ONLY:-0}" != 1 ] && [ -n "$(ls -A tests/fuzz/regressions/kernels 2>/dev/null)" ]; then
  kernels+=(tests/fuzz/regressions/kernels)
fi
profiles=$(mktemp -d)
trap 'rm -rf "$profiles"' EXIT
# The corpora run three times: on the vector kernels on x86 (preset fuzz-coverage, through
# SIMDe) and on arm64 under qemu (fuzz-coverage-aarch64, where the Arm-only paths run), and
# on their scalar references (fuzz-coverage-scalar, the build that has no vector code).
objects=()
for preset in fuzz-coverage fuzz-coverage-scalar fuzz-coverage-aarch64; do
  build=build/$preset
  run=(); [ "$preset" = fuzz-coverage-aarch64 ] && run=(qemu-aarch64)
  cmake --preset "$preset" >/dev/null
  cmake --build "$build" -j "${ZELTO_JOBS:-6}" --target fuzz_api_replay fuzz_model_config_replay fuzz_kernels_replay >/dev/null
  LLVM_PROFILE_FILE="$profiles/$preset-api.profraw" "${run[@]}" "$build/bin/fuzz_api_replay" "${api[@]}" 2>/dev/null
  LLVM_PROFILE_FILE="$profiles/$preset-config.profraw" "${run[@]}" "$build/bin/fuzz_model_config_replay" "$config" 2>/dev/null
  LLVM_PROFILE_FILE="$profiles/$preset-kernels.profraw" "${run[@]}" "$build/bin/fuzz_kernels_replay" "${kernels[@]}" 2>/dev/null
  objects+=(-object "$build/bin/fuzz_api_replay" -object "$build/bin/fuzz_model_config_replay"
    -object "$build/bin/fuzz_kernels_replay")
done
llvm-profdata-14 merge -o "$profiles/all.profdata" "$profiles"/*.profraw
# ZELTO_COVERAGE_MISSED=1 lists the lines of src/ that no input ran, instead of the sums.
if [ "${ZELTO_COVERAGE_MISSED:-0}" = 1 ]; then
  llvm-cov-14 show "${objects[@]:1}" -instr-profile="$profiles/all.profdata" "$PWD/src" 2>/dev/null |
    awk '/^\/.*:$/ {file = $0} /^ +[0-9]+\| +0\|/ {print file " " $0}'
  exit 0
fi
# Lines and missed lines per file of src/, summed per folder and over src/ (folders with
# ZELTO_FOLDERS=1, else the src/ line alone), for the objects and profile given.
summary() {
  local profile=$1; shift
  llvm-cov-14 report "$@" -instr-profile="$profile" "$PWD/src" 2>/dev/null |
    awk -v folders="$ZELTO_FOLDERS" -v name="$NAME" '
      $1 ~ /\.(cpp|h)$/ && NF >= 13 {
        split($1, part, "/"); folder = part[1]
        lines = $8; missed = $9
        total[folder] += lines; covered[folder] += lines - missed
        all += lines; allCovered += lines - missed
      }
      END {
        if (folders) for (f in total) printf "%-8s %5d / %5d lines  %5.1f %%\n", f, covered[f], total[f], 100 * covered[f] / total[f]
        printf "%-8s %5d / %5d lines  %5.1f %%\n", name, allCovered, all, 100 * allCovered / all
      }' | sort
}
ZELTO_FOLDERS=1 NAME=src summary "$profiles/all.profdata" "${objects[@]:1}"
# The same over each build alone (the scalar build has no vector lines, so its total differs).
for preset in fuzz-coverage fuzz-coverage-scalar fuzz-coverage-aarch64; do
  llvm-profdata-14 merge -o "$profiles/$preset.profdata" "$profiles/$preset"-*.profraw
  ZELTO_FOLDERS= NAME="src, $preset alone:" summary "$profiles/$preset.profdata" \
    "build/$preset/bin/fuzz_api_replay" -object "build/$preset/bin/fuzz_model_config_replay" \
    -object "build/$preset/bin/fuzz_kernels_replay"
done
