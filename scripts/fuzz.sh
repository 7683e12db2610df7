#!/usr/bin/env bash
# Bounded fuzzing of the core's file reader: builds the seed corpus with
# zarvo_fuzz_seeds, then runs zarvo_open_fuzzer for ZARVO_FUZZ_SECONDS
# (default 180) and prints how many inputs it executed.  Skips (exit 0) when
# the fuzz targets were not built (no clang fuzzer runtime).
#
# Usage: scripts/fuzz.sh BUILD_DIR   (a build configured with -DZARVO_BUILD_FUZZ=ON)
set -euo pipefail
build=${1:?usage: fuzz.sh BUILD_DIR}
seconds=${ZARVO_FUZZ_SECONDS:-180}
fuzzer="$build/fuzz/zarvo_open_fuzzer"
seeds="$build/fuzz/zarvo_fuzz_seeds"
if [ ! -x "$fuzzer" ] || [ ! -x "$seeds" ]; then
  echo "fuzz: $fuzzer not built (needs clang and its fuzzer runtime); skipped"
  exit 0
fi
work="$build/fuzz/run"
rm -rf "$work/corpus" "$work/artifacts"
mkdir -p "$work/corpus" "$work/seeds" "$work/artifacts"
"$seeds" "$work/seeds"
log="$work/fuzz.log"
# A valid file is at least 12 KiB (prologue and two header slots); leave room
# to grow it.  -malloc_limit_mb catches an allocation out of proportion to
# inputs of that size.
set +e
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  "$fuzzer" -max_total_time="$seconds" -max_len=32768 -timeout=20 \
  -malloc_limit_mb=256 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "$work/corpus" "$work/seeds" >"$log" 2>&1
status=$?
set -e
executions=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
if [ "$status" -ne 0 ]; then
  tail -n 60 "$log"
  echo "fuzz: FAILED (exit $status); the input is in $work/artifacts/"
  exit 1
fi
echo "fuzz: ${executions:-?} executions in ${seconds} s, no failure"
