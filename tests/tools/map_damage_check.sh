#!/usr/bin/env bash
# map_damage_check.sh PYTHON FORGE_MAP ZVDUMP FILE VAR FIELD VALUE PATTERN
# Sets a field of the storage map of a copy of the extent-format FILE
# (forge_map.py, or damages an index leaf with forge_leaf.py, check values
# kept matching), runs zvdump --check on it and checks that it exits 1 with
# a line of the report matching PATTERN.
set -uo pipefail
python=$1 forge=$2 zvdump=$3 file=$4 var=$5 field=$6 value=$7 pattern=$8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$python" "$forge" "$file" "$work/f.zv" "$var" "$field" "$value" || { echo "FAIL: forge"; exit 1; }
"$zvdump" --check "$work/f.zv" >"$work/out" 2>&1
status=$?
if [ "$status" -ne 1 ] || ! grep -Eq -- "$pattern" "$work/out"; then
  echo "FAIL: exit $status (wanted 1), report:"; cat "$work/out"; exit 1
fi
exit 0
