// The registry layer against bare SQLite, in one run: the walk a connection list makes over a store of
// 99 connections, a prepared point select on the same file, and enumerations of keys of growing size.
// At the end the ratios are printed: a registry call against the bare select, and a 16,000-item
// enumeration against an 800-item one.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "omraplatform/registry.h"
#include "registry_builder.h"

namespace {

constexpr int kConnections = 99;
constexpr int kVariables = 10;
const char *const kConnectionValues[] = {"server",     "user",         "protocol",  "port number",
                                         "service",    "path",         "user password", "servertype",
                                         "debug_lvl",  "sel_test_lvl", "dsp_debug_lvl", "ipc_client_debug_lvl"};
constexpr char kStorePath[] = "SOFTWARE\\OMRA\\Connection Names";

std::string g_folder;

using omra_bench::create;
using omra_bench::set_text;

// The store every benchmark reads: 99 connections with 12 values and 10 user variables each, and keys
// holding 800 to 16,000 values and subkeys.
void build_store() {
  g_folder = omra_bench::use_temporary_stores("/tmp/omra-registry-bench-XXXXXX", "registry.db");

  for (int c = 0; c < kConnections; ++c) {
    char name[32];
    std::snprintf(name, sizeof name, "Connection %02d", c);
    HKEY key = create(HKEY_CURRENT_USER, std::string(kStorePath) + "\\" + name);
    for (const char *value : kConnectionValues) set_text(key, value, std::string(value) + " of " + name);
    for (int v = 0; v < kVariables; ++v) {
      HKEY variable = create(key, "User Variables\\VARIABLE_" + std::to_string(v));
      set_text(variable, "Description", "what variable " + std::to_string(v) + " is for");
      set_text(variable, "Value", std::to_string(v * 7));
      RegCloseKey(variable);
    }
    RegCloseKey(key);
  }
  for (int count : {800, 4000, 16000}) {
    HKEY values = create(HKEY_CURRENT_USER, "SOFTWARE\\Bench\\Values " + std::to_string(count));
    HKEY keys = create(HKEY_CURRENT_USER, "SOFTWARE\\Bench\\Keys " + std::to_string(count));
    for (int i = 0; i < count; ++i) {
      std::string item = "item " + std::to_string(i);
      set_text(values, item.c_str(), "data of " + item);
      RegCloseKey(create(keys, item));
    }
    RegCloseKey(values);
    RegCloseKey(keys);
  }
}

// Per walk: opens 1 + 99 x 12 = 1,189 keys and reads 99 x (12 + 10 x 2) = 3,168 values.
constexpr int kWalkCalls = 1 + kConnections * (2 + kVariables) + kConnections * (12 + kVariables * 2);

bool read_value(HKEY key, const char *name) {
  char data[1024];
  DWORD size = sizeof data, type = 0;
  return RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE *>(data), &size) == ERROR_SUCCESS;
}

// Opens the key, reads its values by name, walks its subkeys: as a connection list loads every connection
// with its user variables.
int walk_connections() {
  int failures = 0;
  HKEY store = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kStorePath, 0, KEY_READ, &store) != ERROR_SUCCESS) return 1;
  char name[256];
  for (DWORD i = 0;; ++i) {
    DWORD length = sizeof name;
    if (RegEnumKeyEx(store, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY connection = nullptr;
    if (RegOpenKeyEx(store, name, 0, KEY_READ, &connection) != ERROR_SUCCESS) {
      ++failures;
      continue;
    }
    for (const char *value : kConnectionValues) failures += !read_value(connection, value);
    HKEY variables = nullptr;
    if (RegOpenKeyEx(connection, "User Variables", 0, KEY_READ, &variables) == ERROR_SUCCESS) {
      char variable_name[256];
      for (DWORD v = 0;; ++v) {
        DWORD variable_length = sizeof variable_name;
        if (RegEnumKeyEx(variables, v, variable_name, &variable_length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
          break;
        }
        HKEY variable = nullptr;
        if (RegOpenKeyEx(variables, variable_name, 0, KEY_READ, &variable) != ERROR_SUCCESS) {
          ++failures;
          continue;
        }
        failures += !read_value(variable, "Description");
        failures += !read_value(variable, "Value");
        RegCloseKey(variable);
      }
      RegCloseKey(variables);
    } else {
      ++failures;
    }
    RegCloseKey(connection);
  }
  RegCloseKey(store);
  return failures;
}

void BM_ConnectionWalk(benchmark::State &state) {
  for (auto _ : state) {
    if (walk_connections() != 0) state.SkipWithError("the walk missed keys or values");
  }
  // Time per key open or value read, as the walk's cost is usually quoted.
  state.counters["per_call"] = benchmark::Counter(kWalkCalls, benchmark::Counter::kIsIterationInvariantRate |
                                                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_ConnectionWalk)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// One value read by key and name with a statement prepared once: the floor a registry call stands on.
void BM_BarePointSelect(benchmark::State &state) {
  sqlite3 *db = nullptr;
  std::string path = g_folder + "/registry.db";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    state.SkipWithError("the store does not open");
    return;
  }
  sqlite3_stmt *find_key = nullptr, *select = nullptr;
  sqlite3_prepare_v2(db, "SELECT id FROM keys WHERE parent = (SELECT id FROM keys WHERE name = 'User Variables' LIMIT 1)"
                         " AND name = 'VARIABLE_3'", -1, &find_key, nullptr);
  int64_t key = sqlite3_step(find_key) == SQLITE_ROW ? sqlite3_column_int64(find_key, 0) : -1;
  sqlite3_finalize(find_key);
  sqlite3_prepare_v2(db, "SELECT type, data FROM vals WHERE key = ? AND name = ?", -1, &select, nullptr);
  for (auto _ : state) {
    sqlite3_bind_int64(select, 1, key);
    sqlite3_bind_text(select, 2, "Value", 5, SQLITE_STATIC);
    if (sqlite3_step(select) != SQLITE_ROW) state.SkipWithError("no row");
    benchmark::DoNotOptimize(sqlite3_column_blob(select, 1));
    sqlite3_reset(select);
  }
  sqlite3_finalize(select);
  sqlite3_close(db);
}
BENCHMARK(BM_BarePointSelect)->MinTime(1.0);

void enumerate(benchmark::State &state, bool values) {
  std::string path = std::string("SOFTWARE\\Bench\\") + (values ? "Values " : "Keys ") + std::to_string(state.range(0));
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    state.SkipWithError("the key does not open");
    return;
  }
  for (auto _ : state) {
    DWORD count = 0;
    for (DWORD i = 0;; ++i) {
      char name[256], data[256];
      DWORD length = sizeof name, size = sizeof data;
      LONG status = values ? RegEnumValue(key, i, name, &length, nullptr, nullptr, reinterpret_cast<BYTE *>(data), &size)
                           : RegEnumKeyEx(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
      if (status != ERROR_SUCCESS) break;
      ++count;
    }
    if (count != static_cast<DWORD>(state.range(0))) state.SkipWithError("items missing");
  }
  state.counters["per_item"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                  benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  RegCloseKey(key);
}

void BM_EnumerateValues(benchmark::State &state) { enumerate(state, true); }
void BM_EnumerateKeys(benchmark::State &state) { enumerate(state, false); }
BENCHMARK(BM_EnumerateValues)->Arg(800)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_EnumerateKeys)->Arg(800)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Passes results on to the console and keeps each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs) {
      // Aggregates of repetitions are left out; the name is kept without its run settings (min_time ...).
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      std::string name = run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
      m_real[name] = run.GetAdjustedRealTime() / unit_divisor(run.time_unit);
      m_cpu[name] = run.GetAdjustedCPUTime() / unit_divisor(run.time_unit);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    // Real time and processor time: on a shared machine the real time also holds the waits for a core.
    for (auto [clock, seconds] : {std::pair{"real", &m_real}, std::pair{"cpu", &m_cpu}}) {
      auto at = [&](const std::string &name) {
        auto it = seconds->find(name);
        return it == seconds->end() ? 0.0 : it->second;
      };
      double walk = at("BM_ConnectionWalk"), select = at("BM_BarePointSelect");
      if (walk > 0 && select > 0) {
        std::printf("%s: registry call (walk / %d opens and reads) %.2f us, bare select %.2f us: ratio %.2f (target <= 3)\n",
                    clock, kWalkCalls, walk / kWalkCalls * 1e6, select * 1e6, walk / kWalkCalls / select);
      }
      for (const char *kind : {"BM_EnumerateValues", "BM_EnumerateKeys"}) {
        double small = at(std::string(kind) + "/800"), large = at(std::string(kind) + "/16000");
        if (small > 0 && large > 0) {
          std::printf("%s: %s: 16,000 items take %.1f times as long as 800 (target <= 20)\n", clock, kind, large / small);
        }
      }
    }
  }

 private:
  static double unit_divisor(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond: return 1e9;
      case benchmark::kMicrosecond: return 1e6;
      case benchmark::kMillisecond: return 1e3;
      default: return 1;
    }
  }
  std::map<std::string, double> m_real, m_cpu;
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  build_store();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(g_folder, ignored);
  return 0;
}
