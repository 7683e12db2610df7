#!/usr/bin/env bash
# Builds everything and runs every test: a g++ build, a clang build with
# AddressSanitizer and UndefinedBehaviorSanitizer, the threaded tests under
# ThreadSanitizer, the Python package's tests and a bounded fuzzing run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/setup.sh"

echo "== g++ build and tests"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc -DZARVO_BUILD_BENCH=ON
ctest --test-dir "$root/build" --output-on-failure -j "$jobs" --timeout 600

echo "== clang build with AddressSanitizer and UndefinedBehaviorSanitizer"
"$root/scripts/build.sh" "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DZARVO_SANITIZE=ON \
  -DZARVO_BUILD_FUZZ=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs" --timeout 900

echo "== clang build with ThreadSanitizer: the tests that use threads"
tsan_tests="zarvo_threads_test zarvo_basic_buffering_test var_transfer_threads_test"
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DZARVO_SANITIZE_THREAD=ON \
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
