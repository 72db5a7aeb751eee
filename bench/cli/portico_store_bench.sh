#!/usr/bin/env bash
# Whole-process times of portico's store commands, as ratios measured in one run:
#   list99/odbcinst  `portico list` over 99 connections against `odbcinst -q -s` over 99 data sources
#   list1000/list99  `portico list` over 1,000 connections against 99 (10 times the rows)
#   import/list1000  `portico import` of 1,000 connections into an empty store against listing them
# Each figure is the best of several runs (the least disturbed by other work on the machine), the
# commands taking turns, every command pinned to the same CPU so that both sides of a ratio pay the
# same scheduling cost.
# Usage: portico_store_bench.sh PORTICO [RUNS]   (PORTICO: the built portico program)
# With BENCH_JSON=FILE the four times (seconds) are also written to FILE as {"values": {...}}, the form
# scripts/bench_report.py reads.
set -euo pipefail

portico=${1:?usage: $0 PORTICO [RUNS]}
runs=${2:-15}
odbcinst=$(command -v odbcinst) || { echo "odbcinst is not installed" >&2; exit 1; }
work=$(mktemp -d /tmp/portico-store-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
# The CPU and placement of scripts/bench.sh when it runs this script (BENCH_CPU, BENCH_PLACEMENT=system:
# nothing pinned); the last CPU otherwise.
cpu=${BENCH_CPU:-$(( $(nproc) - 1 ))}
pin=(taskset -c "$cpu")
[ "${BENCH_PLACEMENT:-}" = system ] && pin=()
export OMRA_MACHINE_REGISTRY=$work/machine.db ODBCSYSINI=$work ODBCINI=$work/odbc.ini
: >"$work/odbcinst.ini"

# An export file of n user connections, each with 12 values and 10 variables, as `portico export` writes them.
export_file() {
  local n=$1 i v
  {
    printf '{"format": "portico-connections", "version": 1, "connections": [\n'
    for ((i = 0; i < n; i++)); do
      ((i > 0)) && printf ',\n'
      printf '{"name": "Connection %04d", "hive": "user", "server": "server%d.example.net", "user": "user%d",' "$i" "$i" "$i"
      printf ' "port number": "#23341", "service": "ntrxsrv", "path": "/data/dictionary%d", "protocol": "SOCKETS",' "$i"
      printf ' "servertype": "", "password": "", "debug_lvl": 0, "sel_test_lvl": 0, "dsp_debug_lvl": 0,'
      printf ' "ipc_client_debug_lvl": 0, "ipc_server_debug_lvl": 0, "variables": ['
      for ((v = 0; v < 10; v++)); do
        ((v > 0)) && printf ', '
        printf '{"name": "VAR_%d", "description": "variable %d", "value": "value %d"}' "$v" "$v" "$v"
      done
      printf ']}'
    done
    printf '\n]}\n'
  } >"$1.json"
}

# The elapsed time of one run of a command, in seconds.
elapsed() {
  local start end
  start=$(date +%s.%N)
  "${pin[@]}" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

# Keeps in the variable named $1 the smaller of its value and $2.
keep_best() {
  if [[ -z ${!1} ]] || (($(echo "$2 < ${!1}" | bc -l))); then printf -v "$1" '%s' "$2"; fi
}

ratio() { echo "scale=2; $1 / $2" | bc -l; }
ms() { echo "scale=1; $1 * 1000 / 1" | bc -l; }

cd "$work"
export_file 99
export_file 1000
for n in 99 1000; do
  OMRA_USER_REGISTRY=$work/user$n.db "$portico" import "$n.json" >/dev/null
done
# 99 data sources in unixODBC's file, as odbcinst lists them.
for ((i = 0; i < 99; i++)); do
  printf '[Source %02d]\nDriver=Zentrix\nDescription=data source %d\nServer=server%d.example.net\n\n' "$i" "$i" "$i"
done >"$work/odbc.ini"

# Each figure is the best of RUNS runs. The commands take turns, one run of each per round, so that
# both sides of a ratio meet the same moments of other work on the machine.
odbc= list99= list1000= import1000=
# (Each time is taken into a variable first: a failed command then ends the script.)
for ((r = 0; r < runs; r++)); do
  t=$(elapsed "$odbcinst" -q -s)
  keep_best odbc "$t"
  t=$(OMRA_USER_REGISTRY=$work/user99.db elapsed "$portico" list --user)
  keep_best list99 "$t"
  t=$(OMRA_USER_REGISTRY=$work/user1000.db elapsed "$portico" list --user)
  keep_best list1000 "$t"
  rm -f "$work"/import.db*
  t=$(OMRA_USER_REGISTRY=$work/import.db elapsed "$portico" import 1000.json)
  keep_best import1000 "$t"
done

placed=$([ ${#pin[@]} -gt 0 ] && echo "pinned to CPU $cpu" || echo "not pinned")
printf 'portico store benchmark (best of %s runs, %s; load: %s)\n' "$runs" "$placed" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '  %-36s %9s ms\n' "odbcinst -q -s, 99 data sources" "$(ms "$odbc")"
printf '  %-36s %9s ms\n' "portico list, 99 connections" "$(ms "$list99")"
printf '  %-36s %9s ms\n' "portico list, 1,000 connections" "$(ms "$list1000")"
printf '  %-36s %9s ms\n' "portico import, 1,000 connections" "$(ms "$import1000")"
printf '  %-36s %9s   (target <= 3)\n' "list 99 / odbcinst 99" "$(ratio "$list99" "$odbc")"
printf '  %-36s %9s   (target <= 12)\n' "list 1,000 / list 99" "$(ratio "$list1000" "$list99")"
printf '  %-36s %9s   (target <= 5)\n' "import 1,000 / list 1,000" "$(ratio "$import1000" "$list1000")"
if [[ -n ${BENCH_JSON:-} ]]; then
  printf '{"values": {"odbcinst_99": %.6f, "list_99": %.6f, "list_1000": %.6f, "import_1000": %.6f}, "cpu": %s}\n' \
    "$odbc" "$list99" "$list1000" "$import1000" "$cpu" >"$BENCH_JSON"
fi
