#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and checks that the installed programs, libraries and
# the presenter plugin find the project's libraries by themselves (no LD_LIBRARY_PATH), then runs the
# installed "portico demo" from an unrelated folder.
# Usage: check_programs.sh <build dir>
set -euo pipefail
build=$1
prefix=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$prefix" "$work"' EXIT
unset LD_LIBRARY_PATH

cmake --install "$build" --prefix "$prefix" >/dev/null

# Every installed ELF file resolves all of its libraries.
checked=0
while IFS= read -r -d '' file; do
  head -c4 "$file" | grep -q $'\x7fELF' || continue
  # grep reads all of ldd's output: with pipefail, an early "grep -q" exit could fail ldd with SIGPIPE.
  unresolved=$(ldd "$file" | grep "not found" || true)
  if [ -n "$unresolved" ]; then
    echo "$file: libraries not found:" >&2
    printf '%s\n' "$unresolved" >&2
    exit 1
  fi
  checked=$((checked + 1))
done < <(find "$prefix" -type f -print0)
[ "$checked" -gt 0 ] || { echo "no programs or libraries installed under $prefix" >&2; exit 1; }
[ -x "$prefix/bin/portico" ] || { echo "portico is not installed" >&2; exit 1; }

cd "$work"
if ! "$prefix/bin/portico" demo >"$work/demo.out" 2>&1; then
  cat "$work/demo.out" >&2
  echo "the installed portico demo failed" >&2
  exit 1
fi
grep -q "The demo succeeded." "$work/demo.out" || { cat "$work/demo.out" >&2; exit 1; }
echo "installed programs: $checked files resolve their libraries; portico demo succeeded"
