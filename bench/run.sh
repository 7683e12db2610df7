#!/usr/bin/env bash
# run.sh [zarvo_bench options...]: builds a Release tree in build-bench (or
# $ZARVO_BENCH_BUILD) and prints the benchmark table.  The data files go in
# a folder of that tree, on the same filesystem as the build.  Takes a few
# minutes; pass e.g. --only W3,W4 or --rounds 3 for less.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZARVO_BENCH_BUILD:-$root/build-bench}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZARVO_BUILD_BENCH=ON -DZARVO_BUILD_TESTS=OFF -DZARVO_BUILD_EXAMPLES=OFF \
  -DZARVO_BUILD_TOOLS=OFF >/dev/null
cmake --build "$build" --target zarvo_bench >/dev/null
exec "$build/bench/zarvo_bench" --dir "$build/bench-data" "$@"
