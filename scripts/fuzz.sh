#!/usr/bin/env bash
# Bounded fuzzing of the core's untrusted-input readers: the file reader
# (zarvo_open_fuzzer, seeds from zarvo_fuzz_seeds) and the chunk codecs
# (zarvo_codec_fuzzer, seeds from zarvo_codec_seeds).  ZARVO_FUZZ_SECONDS
# (default 180) is split evenly between them; prints how many inputs each
# executed.  Skips (exit 0) when the fuzz targets were not built (no clang
# fuzzer runtime).
#
# Usage: scripts/fuzz.sh BUILD_DIR   (a build configured with -DZARVO_BUILD_FUZZ=ON)
set -euo pipefail
build=${1:?usage: fuzz.sh BUILD_DIR}
seconds=${ZARVO_FUZZ_SECONDS:-180}
share=$(( seconds / 2 > 0 ? seconds / 2 : 1 ))

# run_fuzzer NAME SEEDER MAX_LEN WORK: fuzzes $build/fuzz/NAME for $share
# seconds on the seeds that $build/fuzz/SEEDER writes; a failing input is
# left in $build/fuzz/WORK/artifacts/.
run_fuzzer() {
  local name=$1 seeder=$2 max_len=$3 work="$build/fuzz/$4"
  local fuzzer="$build/fuzz/$name" seeds="$build/fuzz/$seeder"
  if [ ! -x "$fuzzer" ] || [ ! -x "$seeds" ]; then
    echo "fuzz: $fuzzer not built (needs clang and its fuzzer runtime); skipped"
    return 0
  fi
  rm -rf "$work/corpus" "$work/artifacts"
  mkdir -p "$work/corpus" "$work/seeds" "$work/artifacts"
  "$seeds" "$work/seeds" >/dev/null
  local log="$work/fuzz.log" status
  # -malloc_limit_mb catches an allocation out of proportion to inputs of
  # max_len bytes.
  set +e
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$fuzzer" -max_total_time="$share" -max_len="$max_len" -timeout=20 \
    -malloc_limit_mb=256 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" "$work/corpus" "$work/seeds" >"$log" 2>&1
  status=$?
  set -e
  local executions
  executions=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log"
    echo "fuzz: $name FAILED (exit $status); the input is in $work/artifacts/"
    return 1
  fi
  echo "fuzz: $name: ${executions:-?} executions in ${share} s, no failure"
}

# A valid file is at least 12 KiB (prologue and two header slots); leave room
# to grow it.  A codec payload of 8 KiB may claim up to 1 MiB.
failed=0
run_fuzzer zarvo_open_fuzzer zarvo_fuzz_seeds 32768 run || failed=1
run_fuzzer zarvo_codec_fuzzer zarvo_codec_seeds 8192 run-codec || failed=1
exit $failed
