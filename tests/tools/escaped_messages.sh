#!/usr/bin/env bash
# escaped_messages.sh ZVDUMP FILE
# Paths, names and options that a user gives come back in zvdump's messages;
# typed or pasted, they may hold terminal escapes.  Each case must fail with
# its usual status and a standard error free of C0 controls (but the line
# ends), DEL, C1 controls (as UTF-8 or as lone bytes) and the text it
# would have been, shown escaped.
# Texts go to grep as here-strings, not through a pipe: with pipefail, a
# grep -q that stops at its first match would fail the pipe by SIGPIPE.
set -uo pipefail
zvdump=$1 file=$2
failed=0
check() {  # check EXIT SHOWN ARGS...
  local want=$1 shown=$2
  shift 2
  local err status
  err=$("$zvdump" "$@" 2>&1 >/dev/null)
  status=$?
  if [ "$status" != "$want" ]; then
    echo "FAIL: zvdump $(printf '%q ' "$@"): exit $status, wanted $want"
    failed=1
  fi
  if LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f\x80-\x9f]\|\xc2[\x80-\x9f]' <<<"$err"; then
    echo "FAIL: zvdump $(printf '%q ' "$@"): raw control bytes on standard error:"
    printf '%s\n' "$err" | od -c | head -5
    failed=1
  fi
  if ! grep -qF -- "$shown" <<<"$err"; then
    echo "FAIL: zvdump $(printf '%q ' "$@"): '$shown' not in: $err"
    failed=1
  fi
}
check 1 '/nonexist\x1b[31m\x9b' $'/nonexist\e[31m\x9b'
check 1 '/nonexist\x1b[31m' --json $'/nonexist\e[31m'
check 2 'no\x1b[2Jpe\xc2\x9b' --slice $'no\e[2Jpe\xc2\x9b[0:1]' "$file"
check 2 'a\x1b]0;x\x07' -v $'a\e]0;x\a' "$file"
check 2 '--bad\x1b[1m' $'--bad\e[1m'
check 2 '\x7f' -v $'x,,\x7f' "$file"
# --check reports on standard output; the path it names is escaped there too.
out=$("$zvdump" --check $'/nonexist\e[31m' 2>/dev/null)
if [ $? != 1 ] || LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' <<<"$out" ||
   ! grep -qF '/nonexist\x1b[31m' <<<"$out"; then
  echo "FAIL: zvdump --check with escapes in the path printed: $out"
  failed=1
fi
exit $failed
