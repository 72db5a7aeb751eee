#!/usr/bin/env bash
# Builds the benchmarks in a build folder of their own (RelWithDebInfo), runs every one that has a speed
# target, and prints one line per target: what is measured, the figure, the target, and "met" or "not
# met". The same lines go to a CSV file. Each program's own output and JSON figures stay in the results
# folder (BUILD/bench-results). Not part of the test suite: figures depend on the machine and its load.
#
# Usage: scripts/bench.sh [--placement same|apart|system] [--cpu N] [--build-dir DIR] [--csv FILE]
#   --placement  where a client and the peer processes it exchanges with run: same (the default) pins
#                them to one CPU, apart pins the peers to another CPU than the client, system leaves them
#                to the scheduler. Benchmarks without peers run pinned to the client's CPU unless system.
#   --cpu N      the client's CPU (default: the last CPU this shell may use).
#   --build-dir  the build folder (default: build-bench).
#   --csv FILE   where the CSV goes (default: BUILD/bench-results/bench.csv).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

placement=same
cpu=
build=build-bench
csv=
usage() { sed -n '7,13p' "$0" | sed 's/^# \{0,1\}//'; }
while [ $# -gt 0 ]; do
  case $1 in
    --placement) placement=${2:-}; shift 2 || { usage >&2; exit 2; } ;;
    --placement=*) placement=${1#*=}; shift ;;
    --cpu) cpu=${2:-}; shift 2 || { usage >&2; exit 2; } ;;
    --cpu=*) cpu=${1#*=}; shift ;;
    --build-dir) build=${2:-}; shift 2 || { usage >&2; exit 2; } ;;
    --build-dir=*) build=${1#*=}; shift ;;
    --csv) csv=${2:-}; shift 2 || { usage >&2; exit 2; } ;;
    --csv=*) csv=${1#*=}; shift ;;
    -h | --help) usage; exit 0 ;;
    *) echo "bench.sh: unknown option '$1'" >&2; usage >&2; exit 2 ;;
  esac
done
case $placement in
  same | apart | system) ;;
  *) echo "bench.sh: --placement takes same, apart or system, not '$placement'" >&2; exit 2 ;;
esac

# The CPUs this shell may use, from the kernel's list ("0-1", "0,2-3").
allowed=()
IFS=, read -ra ranges <<<"$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)"
for range in "${ranges[@]}"; do
  for ((c = ${range%-*}; c <= ${range#*-}; c++)); do allowed+=("$c"); done
done
if [ -z "$cpu" ]; then
  cpu=${allowed[-1]}
elif ! [[ $cpu =~ ^[0-9]+$ ]] || ! printf '%s\n' "${allowed[@]}" | grep -qx "$cpu"; then
  echo "bench.sh: --cpu $cpu: this shell may only run on CPUs ${allowed[*]}" >&2
  exit 2
fi
build=$(realpath -m "$build")
pin=(taskset -c "$cpu")
[ "$placement" = system ] && pin=()

start_time=$SECONDS
start_load=$(cut -d' ' -f1-3 /proc/loadavg)

bash scripts/install-deps.sh
export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
command -v ccache >/dev/null || unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER
echo "== build ($build, RelWithDebInfo)"
configure_log=$(mktemp)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOMRA_BUILD_TESTS=OFF -DOMRA_BUILD_BENCH=ON \
  -DOMRA_BUILD_FUZZ=OFF >"$configure_log" 2>&1 || { cat "$configure_log" >&2; rm -f "$configure_log"; exit 1; }
rm -f "$configure_log"

# The Google Benchmark programs that measure a target, and the portico command the store benchmark runs.
programs=(bench_rpc bench_registry bench_portico bench_connection_list_dialog bench_variables)
known=$(cmake --build "$build" --target help | sed -n 's/: .*//p')
targets=()
for t in "${programs[@]}" portico_cli; do
  grep -qx "$t" <<<"$known" && targets+=("$t")
done
cmake --build "$build" -j"${JOBS:-2}" --target "${targets[@]}"

results=$build/bench-results
csv=${csv:-$results/bench.csv}
rm -rf "$results"
mkdir -p "$results/work"

# Runs one program: its console output goes to NAME.log; its figures to NAME.json, or when it fails, the
# reason to NAME.failed.
run() {
  local name=$1
  shift
  local begin=$SECONDS status=0
  printf '== %s ' "$name"
  (cd "$results/work" && "$@") >"$results/$name.log" 2>&1 || status=$?
  if [ $status -ne 0 ]; then
    echo "exit status $status; its output is in $results/$name.log" >"$results/$name.failed"
    rm -f "$results/$name.json"
    echo "failed (exit status $status, see $results/$name.log)"
  else
    echo "($((SECONDS - begin)) s)"
  fi
}

for name in "${programs[@]}"; do
  program=$(find "$build/bench" -type f -name "$name" -perm -u+x | head -n 1)
  [ -n "$program" ] || continue
  json=(--benchmark_out="$results/$name.json" --benchmark_out_format=json)
  if [ "$name" = bench_rpc ]; then
    # The RPC benchmark places its peers itself; the whole program is not pinned.
    run "$name" "$program" --placement="$placement" --cpu="$cpu" "${json[@]}"
  else
    run "$name" "${pin[@]}" "$program" "${json[@]}"
  fi
done

# Whole-process times of the portico command against odbcinst; the script pins each command itself.
if [ -x "$build/tools/portico/portico" ] && [ -f bench/cli/portico_store_bench.sh ]; then
  run portico_store env BENCH_JSON="$results/portico_store.json" BENCH_CPU="$cpu" BENCH_PLACEMENT="$placement" \
    bash "$root/bench/cli/portico_store_bench.sh" \
    "$build/tools/portico/portico"
fi

echo
echo "Benchmarks of $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo "this tree") on $(nproc) CPUs;" \
  "placement: $placement$([ "$placement" = system ] || echo ", client on CPU $cpu");" \
  "load average $start_load at the start, $(cut -d' ' -f1-3 /proc/loadavg) at the end; $((SECONDS - start_time)) s"
python3 scripts/bench_report.py "$results" "$csv"
rm -rf "$results/work"
echo "CSV: $csv"
