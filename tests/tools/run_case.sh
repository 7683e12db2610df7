#!/usr/bin/env bash
# run_case.sh [checks...] -- COMMAND [ARGS...]
# Runs COMMAND and checks what it did:
#   --exit N          its exit status (default 0)
#   --golden FILE     its standard output, byte for byte
#                     (ZVDUMP_UPDATE_GOLDEN=1 rewrites FILE instead)
#   --stdout RE       a line of its standard output matches RE
#   --stderr RE       a line of standard error matches RE; without it
#                     standard error must be empty
#   --json PYTHON CHECKER  standard output passes CHECKER (run by PYTHON)
set -uo pipefail

exit_wanted=0 golden="" stdout_re="" stderr_re="" python="" checker=""
while [ $# -gt 0 ]; do
  case $1 in
    --exit) exit_wanted=$2; shift 2 ;;
    --golden) golden=$2; shift 2 ;;
    --stdout) stdout_re=$2; shift 2 ;;
    --stderr) stderr_re=$2; shift 2 ;;
    --json) python=$2; checker=$3; shift 3 ;;
    --) shift; break ;;
    *) echo "run_case: unknown check $1" >&2; exit 2 ;;
  esac
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$@" >"$work/out" 2>"$work/err"
status=$?
failed=0
fail() { echo "FAIL: $*"; failed=1; }

[ "$status" -eq "$exit_wanted" ] || fail "exit status $status, wanted $exit_wanted"
if [ -n "$stderr_re" ]; then
  grep -Eq -- "$stderr_re" "$work/err" || fail "standard error does not match /$stderr_re/"
elif [ -s "$work/err" ]; then
  fail "unexpected output on standard error"
fi
if [ -n "$stdout_re" ]; then
  grep -Eq -- "$stdout_re" "$work/out" || fail "standard output does not match /$stdout_re/"
fi
if [ -n "$golden" ]; then
  if [ "${ZVDUMP_UPDATE_GOLDEN:-0}" = 1 ]; then
    cp "$work/out" "$golden"
  elif ! diff -u "$golden" "$work/out"; then
    fail "standard output differs from $golden"
  fi
fi
if [ -n "$checker" ]; then
  "$python" "$checker" "$work/out" || fail "JSON check"
fi

if [ "$failed" -ne 0 ]; then
  echo "--- command: $*"
  echo "--- standard error:"; cat "$work/err"
  exit 1
fi
exit 0
