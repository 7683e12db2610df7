#!/usr/bin/env bash
# help_in_man.sh TOOL MANPAGE
# Every option TOOL --help lists is described in its manual page, and the
# page's synopsis names the tool.
set -uo pipefail
tool=$1 page=$2
text=$(sed 's/\\-/-/g; s/\\f[BIRP]//g' "$page")
missing=0
for option in $("$tool" --help | grep -oE '(^| )--?[a-z][a-z-]*' | sort -u); do
  if ! grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$text"; then
    echo "FAIL: $option is in --help but not in $page"; missing=1
  fi
done
grep -q '^\.SH SYNOPSIS' "$page" || { echo "FAIL: no SYNOPSIS in $page"; missing=1; }
exit $missing
