#!/usr/bin/env bash
# Runs the libFuzzer programs of tests/fuzz.
#
#   scripts/fuzz.sh [x86|aarch64] [seconds per program] [parallel jobs]
#
#   x86       clang with AddressSanitizer + UndefinedBehaviorSanitizer (preset fuzz)
#   aarch64   clang cross build with UndefinedBehaviorSanitizer, run under qemu-aarch64, where
#             the NEON paths run (preset fuzz-aarch64); the harness's buffers end at an
#             inaccessible page instead of AddressSanitizer's red zones
#
# Long runs, for example eight hours on eight cores:
#   scripts/fuzz.sh x86 28800 8
#   scripts/fuzz.sh aarch64 28800 8
# The corpus grows in build/<preset>/corpus/<program> (seeded from tests/fuzz/corpus); a
# crash is written to build/<preset>/artifacts and stops the run with a non-zero status.
# Add a crash input to tests/fuzz/regressions/api once it is mended: every build replays it.
# A mismatch of fuzz_kernels (a vector kernel against its scalar twin) goes, minimised, into
# tests/fuzz/regressions/kernels.
# ZELTO_FUZZ_ONLY=api (or model_config, or kernels) runs one program.
set -euo pipefail
cd "$(dirname "$0")/.."

arch=${1:-x86}
seconds=${2:-60}
jobs=${3:-1}
case "$arch" in
  x86) preset=fuzz; run=(); piece=$seconds ;;
  aarch64) preset=fuzz-aarch64; run=(qemu-aarch64); piece=60 ;;
  *) echo "usage: $0 [x86|aarch64] [seconds] [jobs]" >&2; exit 2 ;;
esac

cmake --preset "$preset" >/dev/null
cmake --build "build/$preset" -j "$(nproc)" --target fuzz_api fuzz_model_config fuzz_kernels
# The library's shared pieces link the shared sanitizer runtime, which therefore cannot be
# first in the program's library list. No fill of fresh allocations and no periodic return of
# free memory to the system: both cost page faults and system calls in every run.
export ASAN_OPTIONS="verify_asan_link_order=0:max_malloc_fill_size=0:allocator_release_to_os_interval_ms=-1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:${UBSAN_OPTIONS:-}"

# ZELTO_FUZZ_WORKDIR puts the corpus, the logs and the crash inputs elsewhere (the short run of
# scripts/test.sh starts from the committed seeds alone).
workdir=${ZELTO_FUZZ_WORKDIR:-build/$preset}
artifacts="$workdir/artifacts/"
mkdir -p "$artifacts"
# Coverage is of edges without hit counts (-use_counters=0): with counts, every new trip count
# of a pixel loop made a new corpus unit, the corpus grew thirty-fold in 45 minutes, and the
# jobs spent most of their time replaying it.
# Each job is an independent run on the shared corpus that takes up, as it goes, what the
# other jobs add; the totals are summed at the end. Independent runs spend their time fuzzing,
# where libFuzzer's fork mode spends much of its time replaying corpus units in each new
# child. On arm64 a job is a chain of one-minute runs: under qemu a program cannot start
# further arm64 programs, and qemu keeps some memory for every thread that the library
# started and joined (each Init starts one), which the restarts give back. At 80 executions
# a second that memory passed the 4 GB limit within five minutes; at 180 it came within
# 90 MB of it in two. Each restart replays the corpus, so merge a grown corpus before a long
# arm64 run.
# Each job runs on one processor of those this script may use (job k on the k-th, round the
# list). The library's calling thread and its worker then take turns on that processor; left
# to float, a job's two threads waited for each other across processors, and six jobs on six
# processors ran 390 executions a second each where one job on one processor ran 660.
cpus=()
IFS=, read -ra ranges <<<"$(awk '/^Cpus_allowed_list/ {print $2}' /proc/self/status)"
for range in "${ranges[@]}"; do cpus+=($(seq "${range%-*}" "${range#*-}")); done

fuzz_chain() {
  local program=$1 corpus=$2 log=$3 cpu=$4 end=$(( $(date +%s) + seconds ))
  while [ "$(date +%s)" -lt "$end" ]; do
    local chunk=$(( end - $(date +%s) )); [ "$chunk" -gt "$piece" ] && chunk=$piece
    taskset -c "$cpu" "${run[@]}" "build/$preset/bin/fuzz_$program" -max_total_time="$chunk" -rss_limit_mb=4096 -timeout=30 \
      -use_counters=0 -print_final_stats=1 -artifact_prefix="$artifacts" "$corpus" >>"$log" 2>&1 || return 1
  done
}

for program in ${ZELTO_FUZZ_ONLY:-api model_config kernels}; do
  corpus="$workdir/corpus/$program"
  mkdir -p "$corpus"
  cp -n "tests/fuzz/corpus/$program"/* "$corpus"/
  echo "=== fuzz_$program on $arch for ${seconds}s, $jobs job(s)"
  pids=()
  for job in $(seq "$jobs"); do
    log="$workdir/fuzz_${program}_job$job.log"; : >"$log"
    fuzz_chain "$program" "$corpus" "$log" "${cpus[(job - 1) % ${#cpus[@]}]}" & pids+=($!)
  done
  status=0
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
  cat "$workdir"/fuzz_"${program}"_job*.log | grep -E 'INITED|DONE' | sed -n '1p;$p'
  total=$(cat "$workdir"/fuzz_"${program}"_job*.log | awk '/^stat::number_of_executed_units:/ {s += $2} END {print s + 0}')
  echo "fuzz_$program: $total executions in ${seconds}s on $jobs job(s)"
  if [ "$status" -ne 0 ]; then
    grep -E 'ERROR|SUMMARY|runtime error|crash|^fuzz_kernels:' "$workdir"/fuzz_"${program}"_job*.log | head -20
    exit 1
  fi
done
