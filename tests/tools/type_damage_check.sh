#!/usr/bin/env bash
# type_damage_check.sh PYTHON FORGE_TYPE ZVDUMP FILE NAME CODE PATTERN
# Sets the type code of variable NAME in the headers of a copy of FILE
# (forge_type.py, check values kept matching), runs zvdump --check on it and
# checks that it exits 1 with a line of the report matching PATTERN.
set -uo pipefail
python=$1 forge=$2 zvdump=$3 file=$4 name=$5 code=$6 pattern=$7
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$python" "$forge" "$file" "$work/f.zv" "$name" "$code" || { echo "FAIL: forge"; exit 1; }
"$zvdump" --check "$work/f.zv" >"$work/out" 2>&1
status=$?
if [ "$status" -ne 1 ] || ! grep -Eq -- "$pattern" "$work/out"; then
  echo "FAIL: exit $status (wanted 1), report:"; cat "$work/out"; exit 1
fi
exit 0
