#!/usr/bin/env bash
# Every name that libportico.so exports is declared by portico.h or a header it includes, so that a
# program that includes the umbrella header reaches the whole library. Names in portico::detail are
# Portico's own internals, exported only for its setup library, its command and its tests.
# Usage: check_umbrella_header.sh <libportico.so> <C++ compiler> <include dir>...
set -euo pipefail
library=$1 compiler=$2
shift 2
includes=()
for dir in "$@"; do includes+=("-I$dir"); done

declared=$(echo '#include "portico.h"' | "$compiler" -std=c++20 -E -P -x c++ "${includes[@]}" -)
# A member's class name, or a free function's own name; the compiler's own symbols (typeinfo, vtables
# of framework classes instantiated here) are not declarations of the library.
# Names without the version node they are bound to (name@@PORTICO_1).
names=$(nm -D --defined-only "$library" | awk '$2 ~ /^[TWDBVi]$/ {sub(/@.*/, "", $3); print $3}' | c++filt |
        grep -v -e '^typeinfo' -e '^vtable' -e '^guard variable' -e '^portico::detail::' |
        sed -e 's/(.*//' -e 's/::~\{0,1\}[A-Za-z_0-9]*$//' -e 's/.*:://' | sort -u)
[ -n "$names" ] || { echo "no exports read from $library"; exit 1; }
missing=0
for name in $names; do
  if ! grep -qw -- "$name" <<<"$declared"; then
    echo "exported but not declared through portico.h: $name"
    missing=1
  fi
done
exit $missing
