#!/usr/bin/env bash
# The main job: build what it runs (the libraries, the tools and the
# examples; not the tests, which need GoogleTest), write the example dataset
# and show it with zvdump.  It builds in build-run/, apart from the test
# build in build/, so that neither run resets the other's cached options.
#
# Usage: scripts/run.sh
#        scripts/run.sh --configure DIR [cmake options...]
#            configure DIR as the main job does, and nothing else (no
#            packages installed, nothing built): what the tests check
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

configure() {
  local dir=$1
  shift
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZARVO_BUILD_TESTS=OFF -DZARVO_BUILD_BENCH=OFF -DZARVO_BUILD_FUZZ=OFF \
    -DZARVO_BUILD_TOOLS=ON -DZARVO_BUILD_EXAMPLES=ON "$@" >/dev/null
}

if [ "${1:-}" = --configure ]; then
  [ $# -ge 2 ] || { echo "usage: scripts/run.sh --configure DIR [cmake options...]" >&2; exit 2; }
  shift
  configure "$@"
  exit 0
fi
[ $# -eq 0 ] || { echo "usage: scripts/run.sh [--configure DIR [cmake options...]]" >&2; exit 2; }

build=$root/build-run
"$root/scripts/setup.sh" --run
configure "$build"
# With the tests, benchmarks and fuzz targets off, "all" is the libraries,
# zvdump and the examples.
cmake --build "$build"
cd "$build"
echo "== examples/core_example: write example.zv through the core's C interface and read it back"
./examples/core_example example.zv
echo
echo "== tools/zvdump/zvdump -a example.zv"
./tools/zvdump/zvdump -a example.zv
echo
echo "== built in $build: zvdump in tools/zvdump/, the examples in examples/, libzarvo in core/"
echo "   to put zvdump on your PATH: cmake --install build-run --prefix ~/.local"
echo "   and export PATH=\"\$HOME/.local/bin:\$PATH\" (see README.md, \"Install\")"
