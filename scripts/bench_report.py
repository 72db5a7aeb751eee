#!/usr/bin/env python3
"""Every speed target the project has set, each beside the figure measured for it.

Reads the JSON files the benchmark programs wrote (Google Benchmark's --benchmark_out format, one file
per program, named after it: bench_rpc.json) from a results folder and prints one line per target: what
is measured, the figure, the target and "met" or "not met". A program that ran and failed leaves
NAME.failed there instead, holding the reason. A target whose benchmark is not there, or did not write
what the target needs, is printed as "not measured" with the reason. The same lines go to a CSV file.

Usage: bench_report.py RESULTS_DIR CSV_FILE
"""

import csv
import json
import os
import re
import sys

# Parts of a Google Benchmark name that describe how it ran rather than what it measured.
RUN_SETTING = re.compile(r"^(iterations|min_time|repeats|threads):|^(real_time|manual_time|process_time)$")

UNIT_SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


class Missing(Exception):
    """What a target needs was not measured in this run."""


class Results:
    """The runs of every benchmark program, by program and by benchmark name without its run settings."""

    def __init__(self, folder):
        self.programs = {}
        self.failures = {}
        for entry in sorted(os.listdir(folder)):
            path = os.path.join(folder, entry)
            if entry.endswith(".failed"):
                with open(path, encoding="utf-8", errors="replace") as f:
                    self.failures[entry[: -len(".failed")]] = f.read().strip()
            if not entry.endswith(".json"):
                continue
            try:
                with open(path, encoding="utf-8") as f:
                    data = json.load(f)
            except (OSError, ValueError) as e:
                print(f"bench_report: {path} is not readable JSON ({e}); its targets are not measured",
                      file=sys.stderr)
                continue
            self.programs[entry[: -len(".json")]] = data

    def program(self, name):
        if name in self.failures:
            raise Missing(f"{name} failed: {self.failures[name]}")
        if name not in self.programs:
            raise Missing("benchmark missing")
        return self.programs[name]

    def run(self, program, benchmark):
        for run in self.program(program).get("benchmarks", []):
            if run.get("run_type", "iteration") != "iteration":
                continue
            parts = [p for p in run["name"].split("/") if not RUN_SETTING.search(p)]
            if "/".join(parts) != benchmark:
                continue
            if run.get("error_occurred"):
                raise Missing(f"{benchmark} failed: {run.get('error_message', '')}")
            return run
        raise Missing(f"{program} has no {benchmark}")

    def seconds(self, program, benchmark, clock):
        run = self.run(program, benchmark)
        return run[clock] * UNIT_SECONDS[run.get("time_unit", "ns")]

    def counter(self, program, benchmark, name):
        run = self.run(program, benchmark)
        if name not in run:
            raise Missing(f"{program} {benchmark} has no counter {name}")
        return float(run[name])

    def value(self, program, key):
        values = self.program(program).get("values", {})
        if key not in values:
            raise Missing(f"{program} has no {key}")
        return float(values[key])


def ratio(a, b):
    if b <= 0:
        raise Missing("a time of zero")
    return a / b


def time_ratio(program, over, under, clock="cpu_time"):
    """A target's figure: the time of one benchmark of a program over that of another."""
    return lambda r: ratio(r.seconds(program, over, clock), r.seconds(program, under, clock))


# Each target: the issue that set it, what is measured, how the figure comes from the results, its
# unit ("x" for a ratio, "ms"), the limit with its comparison ("<=" at most, "<" under), and for some a
# second figure shown beside it.
RPC, REGISTRY, LISTING, DIALOG, VARIABLES, STORE = (
    "bench_rpc", "bench_registry", "bench_portico", "bench_connection_list_dialog", "bench_variables",
    "portico_store")

TARGETS = [
    (4, "ping through zentrixd / raw ping-pong, median round trip",
     lambda r: ratio(r.counter(RPC, "BM_PingZentrixd", "p50_us"), r.counter(RPC, "BM_PingRaw/nodelay:1", "p50_us")),
     "x", "<=", 1.1),
    (4, "100 KB request through zentrixd / raw exchange, median",
     lambda r: ratio(r.counter(RPC, "BM_Request100KZentrixd", "p50_us"),
                     r.counter(RPC, "BM_Request100KRaw/nodelay:1", "p50_us")),
     "x", "<=", 1.1),
    (4, "longest ping through zentrixd (no 40 ms stall)",
     lambda r: r.counter(RPC, "BM_PingZentrixd", "max_us") / 1000, "ms", "<", 40),
    (4, "longest 100 KB request through zentrixd (no 40 ms stall)",
     lambda r: r.counter(RPC, "BM_Request100KZentrixd", "max_us") / 1000, "ms", "<", 40),
    (13, "library client / raw exchange, ping, median",
     lambda r: r.counter(RPC, "BM_PingLibraryRaw", "ratio_p50"), "x", "<=", 1.1),
    (13, "library client / raw exchange, ping, mean",
     lambda r: r.counter(RPC, "BM_PingLibraryRaw", "ratio_mean"), "x", "<=", 1.1),
    (13, "library client / raw exchange, 100 KB request, median",
     lambda r: r.counter(RPC, "BM_Request100KLibraryRaw", "ratio_p50"), "x", "<=", 1.1),
    (13, "library client / raw exchange, 100 KB request, mean",
     lambda r: r.counter(RPC, "BM_Request100KLibraryRaw", "ratio_mean"), "x", "<=", 1.1),
    (13, "registry call / bare prepared SQLite select (CPU time)",
     lambda r: ratio(r.counter(REGISTRY, "BM_ConnectionWalk", "per_call"),
                     r.seconds(REGISTRY, "BM_BarePointSelect", "cpu_time")),
     "x", "<=", 3),
    (13, "enumerating 16,000 values / 800 values (CPU time)",
     time_ratio(REGISTRY, "BM_EnumerateValues/16000", "BM_EnumerateValues/800"),
     "x", "<=", 20),
    (13, "enumerating 16,000 subkeys / 800 subkeys (CPU time)",
     time_ratio(REGISTRY, "BM_EnumerateKeys/16000", "BM_EnumerateKeys/800"),
     "x", "<=", 20),
    (17, "OmraGetConnectionList of 99 connections, CPU time per listing",
     lambda r: r.seconds(LISTING, "BM_OmraGetConnectionList", "cpu_time") * 1000, "ms", "<=", 3,
     lambda r: f"after a change {r.seconds(LISTING, 'BM_OmraGetConnectionListAfterAChange', 'cpu_time') * 1000:.2f} ms;"
               f" bare SQLite select of the same values {r.seconds(LISTING, 'BM_BareSqliteSelect', 'cpu_time') * 1000:.2f} ms"),
    (17, "portico list of 99 / odbcinst -q -s of 99 (whole process)",
     lambda r: ratio(r.value(STORE, "list_99"), r.value(STORE, "odbcinst_99")), "x", "<=", 3),
    (17, "portico list of 1,000 / of 99 (whole process)",
     lambda r: ratio(r.value(STORE, "list_1000"), r.value(STORE, "list_99")), "x", "<=", 12),
    (17, "portico import of 1,000 / portico list of 1,000",
     lambda r: ratio(r.value(STORE, "import_1000"), r.value(STORE, "list_1000")), "x", "<=", 5),
    (17, "connection list dialog, tab to drawn rows, 1,000 / 99 (CPU)",
     time_ratio(DIALOG, "BM_TabSwitch/rows:1000", "BM_TabSwitch/rows:99", "real_time"),
     "x", "<=", 12),
    (17, "connection list dialog, tab to drawn rows, 1,000 rows (CPU)",
     lambda r: r.seconds(DIALOG, "BM_TabSwitch/rows:1000", "real_time") * 1000, "ms", "<", 300),
    (20, "writing 1,000 user variables / writing 100 (CPU time)",
     time_ratio(VARIABLES, "BM_SaveUserVariables/1000", "BM_SaveUserVariables/100"),
     "x", "<=", 15),
]


def beside(results, target):
    if len(target) < 7:
        return ""
    try:
        return target[6](results)
    except Missing:
        return ""


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    results = Results(argv[1])
    rows = []
    for t in TARGETS:
        issue, what, figure_of, unit, comparison, limit = t[:6]
        target = f"{comparison} {limit:g}{' ms' if unit == 'ms' else ''}"
        try:
            figure = figure_of(results)
        except Missing as why:
            rows.append((issue, what, "", unit, target, f"not measured ({why})", ""))
            continue
        met = figure <= limit if comparison == "<=" else figure < limit
        shown = f"{figure:.2f}" if unit == "x" or figure < 100 else f"{figure:.1f}"
        rows.append((issue, what, shown, unit, target, "met" if met else "not met", beside(results, t)))

    width = max(len(row[1]) for row in rows)
    print(f"{'issue':<6}{'measured':<{width}}  {'figure':>10}  {'target':<11} result")
    for issue, what, shown, unit, target, verdict, note in rows:
        figure = f"{shown}{' ms' if unit == 'ms' else 'x'}" if shown else "-"
        line = f"#{issue:<5}{what:<{width}}  {figure:>10}  {target:<11} {verdict}"
        print(line + (f"  ({note})" if note else ""))

    with open(argv[2], "w", newline="", encoding="utf-8") as f:
        out = csv.writer(f)
        out.writerow(["issue", "measured", "figure", "unit", "target", "result", "beside"])
        for row in rows:
            out.writerow(row)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
