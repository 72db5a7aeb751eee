#!/usr/bin/env bash
# The shared library exports the documented C families and nothing else: no C++ internals, no helpers,
# each name in the library's one version node TRLIPC_1. The one exception are the connect steps of the
# project's own programs (transport/connect_steps.h), whose names carry a double underscore after their
# family ("ipc__") and which trlipc.h never declares.
# Usage: check_exports.sh <libtrlipc.so>
set -euo pipefail
versioned=$(nm -D --defined-only "$1" | awk '$2 ~ /^[TDBRW]$/ {print $3}')
[ -n "$versioned" ] || { echo "no exported symbols in $1"; exit 1; }
unversioned=$(printf '%s\n' "$versioned" | grep -v '@@TRLIPC_1$' || true)
if [ -n "$unversioned" ]; then
  echo "exports outside the version node TRLIPC_1:"; printf '%s\n' "$unversioned"; exit 1
fi
symbols=$(printf '%s\n' "$versioned" | sed 's/@@TRLIPC_1$//')
stray=$(printf '%s\n' "$symbols" | grep -v -E '^(ipc_|dyna_|memory_|libsa_|strx_|allver_|dbirpi_|trlrpi_)' \
  | grep -v -E '^(_init|_fini|_edata|_end|__bss_start)$' || true)
if [ -n "$stray" ]; then
  echo "unexpected exports:"; printf '%s\n' "$stray"; exit 1
fi
internal=$(printf '%s\n' "$symbols" | grep -E '^[a-z]+__' || true)
for name in $internal; do
  if grep -q "\b$name\b" "$(dirname "$0")/../../trlipc/include/trlipc.h"; then
    echo "internal export $name is declared in trlipc.h"; exit 1
  fi
done
for required in dyna_construct memory_get libsa_memcpy_fill ipc__trlrpi_open; do
  # A here-string, not a pipe: "grep -q" stops at the first match, which would fail printf with SIGPIPE.
  grep -qx "$required" <<<"$symbols" || { echo "missing export $required"; exit 1; }
done
echo "$(printf '%s\n' "$symbols" | wc -l) exports, all documented families"
