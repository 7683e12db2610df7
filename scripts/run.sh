#!/usr/bin/env bash
# The main job: build, write the example dataset, and show it with zvdump.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cd "$root/build"
echo "== examples/core_example: write example.zv through the core's C interface and read it back"
./examples/core_example example.zv
echo
echo "== tools/zvdump/zvdump -a example.zv"
./tools/zvdump/zvdump -a example.zv
