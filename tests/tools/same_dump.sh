#!/usr/bin/env bash
# same_dump.sh ZVDUMP INLINE PAGED
# INLINE and PAGED hold the same values, their chunk indexes inline in the
# blob and in leaves.  Checks that they really are stored so (--storage),
# then that zvdump prints the same values of both, as text and as JSON,
# each file copied to the same name so that the outputs compare byte for
# byte.
set -uo pipefail
zvdump=$1 inline=$2 paged=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/inline" "$work/paged"
cp "$inline" "$work/inline/same.zv" && cp "$paged" "$work/paged/same.zv" || exit 1
for kind in inline paged; do
  (cd "$work/$kind" && "$zvdump" --storage same.zv >storage) ||
    { echo "FAIL: --storage on the $kind file"; exit 1; }
done
grep -q ", index in [0-9]* leaves" "$work/paged/storage" ||
  { echo "FAIL: the paged file keeps no index in leaves"; cat "$work/paged/storage"; exit 1; }
if grep -q ", index in " "$work/inline/storage"; then
  echo "FAIL: the inline file keeps an index in leaves"; exit 1
fi
for options in "-a" "--json -a"; do
  for kind in inline paged; do
    # shellcheck disable=SC2086
    (cd "$work/$kind" && "$zvdump" $options same.zv >"out $options") ||
      { echo "FAIL: zvdump $options on the $kind file"; exit 1; }
  done
  diff -u "$work/inline/out $options" "$work/paged/out $options" ||
    { echo "FAIL: zvdump $options differs between the inline and the paged index"; exit 1; }
done
exit 0
