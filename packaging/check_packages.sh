#!/usr/bin/env bash
# Builds the Debian packages of a build tree with CPack, checks them with lintian (no errors allowed),
# extracts them into a temporary root and runs the packaged programs from there: portico demo, the
# driver registration with unixODBC and its removal (in an odbcinst.ini of its own), the man pages
# and the bash completion.
# Usage: packaging/check_packages.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
source_dir=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "-- cpack -G DEB"
rm -rf "$build/packages"
(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; exit 1; }
mapfile -t packages < <(find "$build/packages" -maxdepth 1 -name '*.deb' | sort)
expected=(libomra-dev libomraplatform1 libomrautils1 libportico1 libtrlipc1 portico zentrixd)
names=()
for deb in "${packages[@]}"; do names+=("$(dpkg-deb -f "$deb" Package)"); done
if [ "$(printf '%s\n' "${names[@]}" | sort | tr '\n' ' ')" != "$(printf '%s\n' "${expected[@]}" | sort | tr '\n' ' ')" ]; then
  echo "cpack made ${names[*]}; expected ${expected[*]}" >&2
  exit 1
fi
for deb in "${packages[@]}"; do
  printf '%s: %s\n' "$(basename "$deb")" "$(dpkg-deb -f "$deb" Depends)"
done

echo "-- lintian"
# Warnings are shown; an error fails the check.
lintian --fail-on error "${packages[@]}"

echo "-- the packaged programs, from an extracted root"
root=$work/root
for deb in "${packages[@]}"; do dpkg -x "$deb" "$root"; done
portico=$root/usr/bin/portico
libdir=$(dirname "$(find "$root/usr/lib" -name 'libportico.so.1' | head -n1)")
[ -x "$portico" ] && [ -x "$root/usr/bin/zentrixd" ] || { echo "portico or zentrixd is not packaged" >&2; exit 1; }
# Installed, the libraries are in a folder the loader searches; extracted, they have to be named.
export LD_LIBRARY_PATH=$libdir
export OMRA_USER_REGISTRY=$work/user.db OMRA_MACHINE_REGISTRY=$work/machine.db
export ODBCSYSINI=$work ODBCINI=$work/odbc.ini
: >"$work/odbcinst.ini"
: >"$work/odbc.ini"
cd "$work"

"$portico" demo >demo.out 2>&1 || { cat demo.out >&2; echo "the packaged portico demo failed" >&2; exit 1; }
grep -q "The demo succeeded." demo.out || { cat demo.out >&2; exit 1; }
echo "portico demo succeeded"

driver="TRLODBC (English) Driver 32"
"$portico" driver install --system
odbcinst -q -d | grep -qxF "[$driver]" || { echo "odbcinst does not list the driver" >&2; exit 1; }
grep -qxF "Setup=$libdir/omra/libporticosetup.so" odbcinst.ini || { cat odbcinst.ini >&2; exit 1; }
[ -f "$libdir/omra/libporticosetup.so" ] || { echo "the setup library is not packaged" >&2; exit 1; }
"$portico" driver remove
if odbcinst -q -d 2>/dev/null | grep -qxF "[$driver]"; then echo "the driver is still registered" >&2; exit 1; fi
echo "driver registered and removed"

sh "$source_dir/packaging/man/lint.sh" "$root/usr/share/man/man1/portico.1.gz" "$root/usr/share/man/man1/zentrixd.1.gz"

# Completion as bash runs it after "portico <TAB>" and "portico show <TAB>".
"$portico" add 'My Sales' --server db1 >/dev/null
"$portico" add Orders --server db2 >/dev/null
completions=$(PATH="$root/usr/bin:$PATH" bash -c '
  source /usr/share/bash-completion/bash_completion
  source "$1"
  complete_words() {
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    COMPREPLY=(); _portico portico "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s|" "${COMPREPLY[@]}"; echo
  }
  complete_words portico ""
  complete_words portico show ""
  complete_words portico list --""
' _ "$root/usr/share/bash-completion/completions/portico")
commands=$(sed -n 1p <<<"$completions")
shown=$(sed -n 2p <<<"$completions")
options=$(sed -n 3p <<<"$completions")
for word in list show add edit remove vars test export import driver demo; do
  [[ "|$commands" == *"|$word|"* ]] || { echo "portico <TAB> lacks $word: $commands" >&2; exit 1; }
done
[[ "|$shown" == *"|My\\ Sales|"* && "|$shown" == *"|Orders|"* ]] || { echo "portico show <TAB>: $shown" >&2; exit 1; }
[[ "|$options" == *"|--names|"* ]] || { echo "portico list --<TAB>: $options" >&2; exit 1; }
echo "completion: portico <TAB>, portico show <TAB> and options"
echo "packages: ${names[*]}"
