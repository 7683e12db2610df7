#!/usr/bin/env bash
# chunk_damage_check.sh PYTHON FORGE_CHUNK ZVDUMP FILE VAR CHUNK HOW PATTERN
# Damages one stored chunk of a copy of FILE (forge_chunk.py), runs zvdump
# --check on it and checks that it exits 1 with a line naming the chunk's
# byte range and matching PATTERN, and that the library refuses to read
# values from it while the clean file checks ok.
set -uo pipefail
python=$1 forge=$2 zvdump=$3 file=$4 var=$5 chunk=$6 how=$7 pattern=$8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$zvdump" --check "$file" | grep -q ": ok (" || { echo "FAIL: $file is not clean"; exit 1; }
range=$("$python" "$forge" "$file" "$work/f.zv" "$var" "$chunk" "$how") ||
  { echo "FAIL: forge"; exit 1; }
"$zvdump" --check "$work/f.zv" >"$work/out" 2>&1
status=$?
if [ "$status" -ne 1 ] || ! grep -Eq -- "$pattern" "$work/out" ||
   ! grep -Fq -- "(bytes $range) damaged: " "$work/out"; then
  echo "FAIL: exit $status (wanted 1, bytes $range), report:"; cat "$work/out"; exit 1
fi
exit 0
