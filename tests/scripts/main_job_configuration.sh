#!/usr/bin/env bash
# main_job_configuration.sh ROOT WORK: configures WORK as scripts/run.sh
# does, with GoogleTest and Google Benchmark made unfindable, and checks what
# the build it defines would make.
set -euo pipefail
root=$1
work=$2
rm -rf "$work"
"$root/scripts/run.sh" --configure "$work" \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON --no-warn-unused-cli

# Every file the configured build can make, one per line, relative to WORK.
built=$(ninja -C "$work" -t targets all | sed 's/: .*//')
status=0
for wanted in core/libzarvo.so cxx/libzarvocxx.so tools/zvdump/zvdump examples/core_example \
              examples/grid_write; do
  if ! grep -qx "$wanted" <<<"$built"; then
    echo "the main job does not build $wanted" >&2
    status=1
  fi
done
if grep -E '^(tests|bench|fuzz)/' <<<"$built" >&2; then
  echo "the main job builds the above, which it never runs" >&2
  status=1
fi
exit $status
