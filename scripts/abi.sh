#!/usr/bin/env bash
# The ABI of each shared library, recorded in abi/ with abidw and compared with abidiff.
#
#   scripts/abi.sh check [BUILD_DIR]    compare the built libraries with the records: fails when a
#                                       function or variable is gone or a type it uses has changed;
#                                       exported names that were added are fine
#   scripts/abi.sh update [BUILD_DIR]   write the records anew from the built libraries, after a
#                                       deliberate change of the ABI (or to take in added exports)
#
# BUILD_DIR is build unless given; it must be a build with debug information (the default
# RelWithDebInfo), not a sanitizer build. Only the types of the installed headers count.
set -euo pipefail
cd "$(dirname "$0")/.."

action=${1:-check}
build=${2:-build}

# library name, its file in the build tree, the header folders that describe its ABI
libraries=(
  "trlipc        lib/libtrlipc.so.1                trlipc/include"
  "omraplatform  lib/libomraplatform.so.1          platform/include"
  "omrautils     lib/libomrautils.so.1             omrautils/include platform/include"
  "portico       lib/libportico.so.1               portico/include omrautils/include platform/include trlipc/include"
)

status=0
for entry in "${libraries[@]}"; do
  read -r name file headers <<<"$entry"
  library="$build/$file"
  record="abi/$name.abi"
  if [ ! -f "$library" ]; then
    echo "abi: $library is not built" >&2
    exit 2
  fi
  header_options=()
  for dir in $headers; do header_options+=(--hd2 "$dir"); done
  case "$action" in
    update)
      mkdir -p abi
      # No paths or locations in the record, so that it does not depend on where the tree was built.
      abidw --no-corpus-path --no-comp-dir-path --no-show-locs --type-id-style hash --drop-private-types \
        "${header_options[@]/--hd2/--hd}" "$library" >"$record.tmp"
      mv "$record.tmp" "$record"
      echo "abi: recorded $record"
      ;;
    check)
      if [ ! -f "$record" ]; then
        echo "abi: no record $record (scripts/abi.sh update writes it)" >&2
        status=1
        continue
      fi
      # Exit status bits of abidiff: 1 error, 2 usage, 4 an ABI change, 8 an incompatible one. Added
      # exports are left out of the comparison, so any other bit is a failure.
      result=0
      report=$(abidiff --no-added-syms --drop-private-types "${header_options[@]}" "$record" "$library") || result=$?
      if [ "$result" -ne 0 ]; then
        echo "abi: lib$name changed its ABI against $record (abidiff status $result):"
        echo "$report"
        status=1
      else
        echo "abi: lib$name keeps the ABI of $record"
      fi
      ;;
    *)
      echo "usage: scripts/abi.sh check|update [BUILD_DIR]" >&2
      exit 2
      ;;
  esac
done
if [ "$status" -ne 0 ]; then
  echo "abi: a change that breaks the ABI needs a new SONAME; a deliberate change of the records is"
  echo "     made with 'scripts/abi.sh update' and committed with the change."
fi
exit "$status"
