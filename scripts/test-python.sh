#!/usr/bin/env bash
# test-python.sh [BUILD_DIR] [pytest arguments...]: runs the Python package's
# tests with Debian's interpreter (which has python3-numpy, python3-xarray and
# python3-pytest) against BUILD_DIR's libzarvo.  BUILD_DIR defaults to build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
library=$build/core/libzarvo.so
if [ ! -e "$library" ]; then
  echo "test-python: $library is missing; build the tree first" >&2
  exit 1
fi
export ZARVO_LIBRARY=$library
export ZARVO_BUILD_DIR=$build
export PYTHONPATH=$root/python${PYTHONPATH:+:$PYTHONPATH}
export PYTHONDONTWRITEBYTECODE=1
# Bounded: a hang in a test must fail the run, not stall it.
exec timeout 300 /usr/bin/python3 -m pytest -q -p no:cacheprovider \
  "$root/python/tests" "${@:2}"
