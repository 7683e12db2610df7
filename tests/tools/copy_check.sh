#!/usr/bin/env bash
# copy_check.sh ZVCOPY ZVDUMP SAME_VALUES IN FORMAT "CHECK_ARGS" [ZVCOPY_OPTIONS...]
# Copies IN with the options, then checks that the copy is in FORMAT
# (compact, large or extent), is sound (zvdump --check), left no temporary file
# behind, holds IN's values (same_values IN OUT CHECK_ARGS) and, in the
# extent format, is stored as the options asked.
set -uo pipefail
zvcopy=$1 zvdump=$2 same=$3 in=$4 format=$5 check=$6
shift 6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$zvcopy" "$@" "$in" "$work/out.zv" || fail "zvcopy $* $in exited $?"
[ "$(ls -A "$work")" = out.zv ] || fail "left behind: $(ls -A "$work")"
"$zvdump" --check "$work/out.zv" | grep -q "ok (format $format," ||
  fail "not a sound $format file: $("$zvdump" --check "$work/out.zv")"
# shellcheck disable=SC2086
"$same" "$in" "$work/out.zv" $check || fail "the copy differs from $in"
if [ "$format" = extent ]; then
  python3 "$(dirname "$0")/check_storage.py" "$zvdump" "$in" "$work/out.zv" "$@" ||
    fail "the copy is not stored as asked"
fi
exit 0
