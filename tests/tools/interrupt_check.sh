#!/usr/bin/env bash
# interrupt_check.sh ZVCOPY COPY_FIXTURE
# Stops zvcopy in the middle of copying a file of some hundred MiB and
# checks that OUT is untouched: an existing OUT keeps its bytes, a missing
# OUT stays missing.  kill -9 leaves the temporary file (proof that the
# copy was cut short); SIGTERM removes it and exits 1.
set -uo pipefail
zvcopy=$1 fixture=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$fixture" --big "$work/big.zv" 400 || fail "cannot write the big file"
echo "the old contents" >"$work/existing.zv"
before=$(cksum <"$work/existing.zv")

# Starts a copy to OUT and waits (at most 10 s) until its temporary file
# holds data, so the signal lands in the middle of the copy.
start_copy() {
  "$zvcopy" -q "$work/big.zv" "$work/$1" 2>"$work/err" &
  pid=$!
  for _ in $(seq 1000); do
    temp=$(ls -A "$work" | grep "^\.$1\.zvcopy-" | head -1)
    if [ -n "$temp" ] && [ "$(stat -c %s "$work/$temp")" -gt 1048576 ]; then return 0; fi
    kill -0 "$pid" 2>/dev/null || fail "zvcopy ended before it could be stopped"
    sleep 0.01
  done
  fail "no temporary file appeared"
}

for out in existing.zv missing.zv; do
  start_copy "$out"
  kill -9 "$pid"
  wait "$pid" 2>/dev/null
  [ -e "$work/$temp" ] || fail "kill -9: the copy had already finished"
  rm -f "$work/$temp"
  if [ "$out" = existing.zv ]; then
    [ "$(cksum <"$work/existing.zv")" = "$before" ] || fail "kill -9 changed the existing OUT"
  else
    [ ! -e "$work/missing.zv" ] || fail "kill -9 left a file at a missing OUT"
  fi

  start_copy "$out"
  kill -TERM "$pid"
  wait "$pid"
  status=$?
  [ "$status" -eq 1 ] || fail "SIGTERM: exit status $status, wanted 1"
  grep -q "interrupted" "$work/err" || fail "SIGTERM: no message"
  [ -z "$(ls -A "$work" | grep zvcopy-)" ] || fail "SIGTERM left the temporary file"
  if [ "$out" = existing.zv ]; then
    [ "$(cksum <"$work/existing.zv")" = "$before" ] || fail "SIGTERM changed the existing OUT"
  else
    [ ! -e "$work/missing.zv" ] || fail "SIGTERM left a file at a missing OUT"
  fi
done
exit 0
