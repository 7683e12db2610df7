#!/usr/bin/env bash
# Builds everything and runs every test: a g++ build, a clang build with
# AddressSanitizer and UndefinedBehaviorSanitizer, the threaded tests under
# ThreadSanitizer, the Python package's tests and a bounded fuzzing run.
#
# Usage: scripts/test.sh [--quick]
#   --quick       the edit loop: the g++ build and its tests only (no
#                 sanitizers, no Python, no fuzzing)
# Environment:
#   ZARVO_JOBS    parallel jobs for building and testing (default: nproc)
#   ZARVO_FUZZ_SECONDS   how long to fuzz (default 180; see scripts/fuzz.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
quick=0
case "${1:-}" in
  --quick) quick=1 ;;
  "") ;;
  *) echo "usage: scripts/test.sh [--quick]" >&2; exit 2 ;;
esac
jobs=${ZARVO_JOBS:-$(nproc)}
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs
"$root/scripts/setup.sh"

echo "== g++ build and tests"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc -DZARVO_WERROR=ON \
  -DZARVO_BUILD_TESTS=ON -DZARVO_BUILD_EXAMPLES=ON -DZARVO_BUILD_BENCH=ON
ctest --test-dir "$root/build" --output-on-failure -j "$jobs" --timeout 600
if [ "$quick" -eq 1 ]; then
  echo "== quick tests passed (g++ build only)"
  exit 0
fi

echo "== clang build with AddressSanitizer and UndefinedBehaviorSanitizer"
"$root/scripts/build.sh" "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DZARVO_SANITIZE=ON \
  -DZARVO_WERROR=ON -DZARVO_BUILD_TESTS=ON -DZARVO_BUILD_EXAMPLES=ON -DZARVO_BUILD_FUZZ=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs" --timeout 900

echo "== clang build with ThreadSanitizer: the tests that use threads"
tsan_tests="core_threads_test core_basic_buffering_test var_transfer_threads_test"
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DZARVO_SANITIZE_THREAD=ON \
  -DZARVO_WERROR=ON -DZARVO_BUILD_TESTS=ON \
  -DZARVO_BUILD_EXAMPLES=OFF -DZARVO_BUILD_TOOLS=OFF >/dev/null
# shellcheck disable=SC2086
cmake --build "$root/build-tsan" --target $tsan_tests
for t in $tsan_tests; do
  TSAN_OPTIONS=halt_on_error=1 "$(find "$root/build-tsan/tests" -type f -name "$t")"
done

if [ -x "$root/scripts/test-python.sh" ]; then
  echo "== Python package"
  "$root/scripts/test-python.sh" "$root/build"
fi

if [ -x "$root/scripts/fuzz.sh" ]; then
  echo "== bounded fuzzing"
  "$root/scripts/fuzz.sh" "$root/build-asan"
fi
echo "== all tests passed"
