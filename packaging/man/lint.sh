#!/bin/sh
# Checks built man pages as their readers' tools see them: mandoc's linter and man (groff) must
# report nothing, not even a warning.
# Usage: lint.sh <roff page>...
set -u
status=0
for page in "$@"; do
  if [ ! -s "$page" ]; then
    echo "$page: missing or empty" >&2
    status=1
    continue
  fi
  lint=$(mandoc -T lint -W warning "$page" 2>&1)
  [ $? -eq 0 ] && [ -z "$lint" ] || { echo "$lint" >&2; echo "$page: mandoc -T lint reports the above" >&2; status=1; }
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "$warnings" >&2; echo "$page: man --warnings reports the above" >&2; status=1; }
done
[ $status -eq 0 ] && echo "man pages lint clean: $*"
exit $status
