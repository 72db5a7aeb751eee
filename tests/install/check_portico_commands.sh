#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and runs every connection command of the installed
# portico as a user would, against stores of its own and the installed zentrixd: add, list, show, edit,
# vars, test (with the reconnect), export, import into an empty store (where the imported connection
# is tested again, so its password came across), remove, --help and the exit codes.
# Usage: check_portico_commands.sh <build dir>
set -euo pipefail
build=$1
prefix=$(mktemp -d)
work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$prefix" "$work"
}
trap cleanup EXIT
unset LD_LIBRARY_PATH

cmake --install "$build" --prefix "$prefix" >/dev/null
portico=$prefix/bin/portico
cd "$work"
export OMRA_USER_REGISTRY=$work/user.db OMRA_MACHINE_REGISTRY=$work/machine.db

fail() {
  echo "check_portico_commands: $*" >&2
  [ -f out ] && cat out >&2
  exit 1
}
# run STATUS COMMAND...: runs the installed portico, output in ./out, and checks its exit status.
run() {
  local expected=$1
  shift
  local status=0
  "$portico" "$@" >out 2>&1 || status=$?
  [ "$status" -eq "$expected" ] || fail "portico $* exited with $status, not $expected"
}
has() { grep -qF -- "$1" out || fail "no \"$1\" in the output of the last command"; }

# The installed zentrixd, with a login that names a session port (the 3-second reconnect wait).
"$prefix/bin/zentrixd" --port 0 --account SVC:ann:pw1 --reconnect on >server.out 2>server.err &
server_pid=$!
for _ in $(seq 100); do
  grep -q "listening on" server.out 2>/dev/null && break
  sleep 0.1
done
port=$(sed -n 's/^zentrixd listening on .*:\([0-9]*\)$/\1/p' server.out)
[ -n "$port" ] || fail "the installed zentrixd did not start"

for command in list show add edit remove vars test export import; do
  run 0 "$command" --help
  has "usage: portico $command"
done
run 2 add Sales
has "--server is required"
run 2 add Sales --server h --password pw1

printf 'pw1\n' >password
run 0 add Sales --server 127.0.0.1 --port "$port" --service SVC --user ann --var MODE=fast --password-stdin <password
run 0 add Shared --server 127.0.0.1 --port "$port" --service SVC --user ann --system --password-stdin <password
run 1 add Sales --server other
has "exists in the user store"
run 0 list
has "Shared  system"
has "Sales"
run 0 list --user --json
has '"name": "Sales"'
run 0 show Sales
has "MODE=fast"
grep -q pw1 out && fail "show printed the password"
run 0 edit Sales --path /dict
run 0 vars Sales --set LEVEL=3 --description "the level"
run 0 vars Sales
has "LEVEL=3"
run 0 vars Sales --unset LEVEL

run 0 test Sales
has "waiting for the server"
has "The connection test succeeded"
printf 'wrong\n' >password
run 0 edit Shared --system --password-stdin <password
run 1 test Shared
has "wrong password"

run 0 export --output all.json
grep -q pw1 all.json && fail "the export holds the plain password"
OMRA_USER_REGISTRY=$work/empty-user.db OMRA_MACHINE_REGISTRY=$work/empty-machine.db run 0 import all.json
has "2 connections imported"
OMRA_USER_REGISTRY=$work/empty-user.db OMRA_MACHINE_REGISTRY=$work/empty-machine.db run 0 show Sales --json
cp out imported.json
run 0 show Sales --json
cmp -s out imported.json || fail "the imported connection differs from the exported one"
OMRA_USER_REGISTRY=$work/empty-user.db OMRA_MACHINE_REGISTRY=$work/empty-machine.db run 0 test Sales
has "The connection test succeeded"
# The same file again changes nothing and says so.
OMRA_USER_REGISTRY=$work/empty-user.db OMRA_MACHINE_REGISTRY=$work/empty-machine.db run 0 import all.json
has "Nothing to import"

run 0 remove Sales
run 0 remove Shared --system
run 0 list
has "No connections."
echo "installed portico: every connection command works, test against zentrixd, export and import into an empty store"
