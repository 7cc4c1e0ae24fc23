#!/usr/bin/env bash
# Line coverage of src/ by fuzz corpora, per folder, with llvm-cov (preset fuzz-coverage: clang
# source-based coverage, no sanitizer). The corpora run through the replay drivers of
# tests/fuzz, the public functions on the identity runtime and the model configuration parser.
#
#   scripts/fuzz-coverage.sh [api corpus] [model_config corpus]
#
# Defaults: the committed corpora, tests/fuzz/corpus/api and tests/fuzz/corpus/model_config.
set -euo pipefail
cd "$(dirname "$0")/.."

api=${1:-tests/fuzz/corpus/api}
config=${2:-tests/fuzz/corpus/model_config}
build=build/fuzz-coverage
cmake --preset fuzz-coverage >/dev/null
cmake --build "$build" -j "${ZELTO_JOBS:-6}" --target fuzz_api_replay fuzz_model_config_replay >/dev/null

profiles=$(mktemp -d)
trap 'rm -rf "$profiles"' EXIT
LLVM_PROFILE_FILE="$profiles/api.profraw" "$build/bin/fuzz_api_replay" "$api" 2>/dev/null
LLVM_PROFILE_FILE="$profiles/config.profraw" "$build/bin/fuzz_model_config_replay" "$config" 2>/dev/null
llvm-profdata-14 merge -o "$profiles/all.profdata" "$profiles"/*.profraw
# One line per file of src/ (named from src/): lines and missed lines; summed per folder and
# over src/.
llvm-cov-14 report "$build/bin/fuzz_api_replay" -object "$build/bin/fuzz_model_config_replay" \
    -instr-profile="$profiles/all.profdata" "$PWD/src" 2>/dev/null |
  awk '
    $1 ~ /\.(cpp|h)$/ && NF >= 13 {
      split($1, part, "/"); folder = part[1]
      lines = $8; missed = $9
      total[folder] += lines; covered[folder] += lines - missed
      all += lines; allCovered += lines - missed
      # The scalar references (*_ref.cpp) run only in the scalar build and in the kernel tests.
      if ($1 !~ /_ref\.cpp$/) { noRef += lines; noRefCovered += lines - missed }
    }
    END {
      for (f in total) printf "%-8s %5d / %5d lines  %5.1f %%\n", f, covered[f], total[f], 100 * covered[f] / total[f]
      printf "%-8s %5d / %5d lines  %5.1f %%\n", "src", allCovered, all, 100 * allCovered / all
      printf "%-8s %5d / %5d lines  %5.1f %%  (src without the scalar references *_ref.cpp)\n", "src-ref",
        noRefCovered, noRef, 100 * noRefCovered / noRef
    }' | sort
