#!/usr/bin/env bash
# The shared library exports the documented C families and nothing else: no C++ internals, no helpers,
# each name in the library's one version node TRLIPC_1.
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
for required in dyna_construct memory_get libsa_memcpy_fill; do
  # A here-string, not a pipe: "grep -q" stops at the first match, which would fail printf with SIGPIPE.
  grep -qx "$required" <<<"$symbols" || { echo "missing export $required"; exit 1; }
done
echo "$(printf '%s\n' "$symbols" | wc -l) exports, all documented families"
