#!/usr/bin/env bash
# sparse_copy_check.sh ZVCOPY COPY_FIXTURE SAME_VALUES
# Copies a 256 MiB extent-format file holding four values into the extent
# format and checks that the copy takes no more disk blocks than the input
# (plus a page of slack), and holds the same values.
set -uo pipefail
zvcopy=$1 fixture=$2 same=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$fixture" --big "$work/in.zv" 256 extent || fail "cannot write the sparse input"
"$zvcopy" -q "$work/in.zv" "$work/out.zv" || fail "zvcopy exited $?"
in_bytes=$(($(stat -c '%b * %B' "$work/in.zv")))
out_bytes=$(($(stat -c '%b * %B' "$work/out.zv")))
[ "$out_bytes" -le $((in_bytes + 4096 * 16)) ] ||
  fail "the copy takes $out_bytes bytes on disk, the input $in_bytes"
"$same" "$work/in.zv" "$work/out.zv" || fail "the copy differs from the input"
exit 0
