#!/usr/bin/env bash
# damage_check.sh ZVDUMP FILE OFFSET EXIT PATTERN
# Flips the byte at OFFSET of a copy of FILE (none for OFFSET -1; OFFSET
# written START+LENGTH sets those bytes to zero instead), runs zvdump
# --check on it and checks the exit status and that a line of the report
# matches PATTERN.
set -uo pipefail
zvdump=$1 file=$2 offset=$3 wanted=$4 pattern=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$file" "$work/f.zv"
if [[ "$offset" == *+* ]]; then
  dd if=/dev/zero of="$work/f.zv" bs=1 seek="${offset%+*}" count="${offset#*+}" conv=notrunc \
    2>/dev/null
elif [ "$offset" -ge 0 ]; then
  byte=$(od -An -tu1 -j "$offset" -N1 "$work/f.zv" | tr -d ' ')
  printf "\\$(printf %03o $((byte ^ 0x5A)))" |
    dd of="$work/f.zv" bs=1 seek="$offset" conv=notrunc 2>/dev/null
fi
"$zvdump" --check "$work/f.zv" >"$work/out" 2>&1
status=$?
if [ "$status" -ne "$wanted" ] || ! grep -Eq -- "$pattern" "$work/out"; then
  echo "FAIL: exit $status (wanted $wanted), report:"; cat "$work/out"; exit 1
fi
exit 0
