// OmraGetConnectionList over a store of 99 user connections with 12 values and 10 user variables each,
// and 20 default variables of the machine (which every listed connection merges with its own). Besides
// the time, it reports how many registry calls the listing makes per connection: this program defines
// the registry functions itself, counts each call and passes it on to the platform library's own. A
// listing of an unchanged store is measured beside one after another connection changed it.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "connection_store.h"
#include "omraplatform/registry.h"
#include "portico/connection.h"
#include "portico/management.h"

namespace {

constexpr int kConnections = 99;
constexpr int kUserVariables = 10;
constexpr int kDefaultVariables = 20;
constexpr char kStorePath[] = "SOFTWARE\\OMRA\\Connection Names";

// Registry calls by function, counted while g_counting is set.
std::map<std::string, long> g_calls;
bool g_counting = false;

void *real(const char *mangled) {
  void *function = dlsym(RTLD_NEXT, mangled);
  if (!function) {
    std::fprintf(stderr, "the platform library has no %s\n", mangled);
    std::abort();
  }
  return function;
}

void count(const char *name) {
  if (g_counting) ++g_calls[name];
}

}  // namespace

// The registry functions, counted and passed on. The names are the platform library's symbols.
LONG RegOpenKeyEx(HKEY key, LPCTSTR sub_key, DWORD options, REGSAM access, PHKEY result) {
  static auto next = reinterpret_cast<decltype(&RegOpenKeyEx)>(real("_Z12RegOpenKeyExP17omra_registry_keyPKcjjPS0_"));
  count("RegOpenKeyEx");
  return next(key, sub_key, options, access, result);
}
LONG RegOpenKeyTransactedA(HKEY key, LPCTSTR sub_key, DWORD options, REGSAM access, PHKEY result, HANDLE transaction,
                           PVOID extended) {
  static auto next = reinterpret_cast<decltype(&RegOpenKeyTransactedA)>(
      real("_Z21RegOpenKeyTransactedAP17omra_registry_keyPKcjjPS0_PvS4_"));
  count("RegOpenKeyTransactedA");
  return next(key, sub_key, options, access, result, transaction, extended);
}
LONG OmraRegReadTree(HKEY key, LPCTSTR sub_key, OmraRegistryTree *tree) {
  static auto next =
      reinterpret_cast<decltype(&OmraRegReadTree)>(real("_Z15OmraRegReadTreeP17omra_registry_keyPKcP16OmraRegistryTree"));
  count("OmraRegReadTree");
  return next(key, sub_key, tree);
}
LONG RegCreateKeyEx(HKEY key, LPCTSTR sub_key, DWORD reserved, LPTSTR key_class, DWORD options, REGSAM access,
                    LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition) {
  static auto next =
      reinterpret_cast<decltype(&RegCreateKeyEx)>(real("_Z14RegCreateKeyExP17omra_registry_keyPKcjPcjjPvPS0_Pj"));
  count("RegCreateKeyEx");
  return next(key, sub_key, reserved, key_class, options, access, security, result, disposition);
}
LONG RegCloseKey(HKEY key) {
  static auto next = reinterpret_cast<decltype(&RegCloseKey)>(real("_Z11RegCloseKeyP17omra_registry_key"));
  count("RegCloseKey");
  return next(key);
}
LONG RegEnumKeyEx(HKEY key, DWORD index, LPTSTR name, LPDWORD name_length, LPDWORD reserved, LPTSTR key_class,
                  LPDWORD class_length, PFILETIME last_write) {
  static auto next =
      reinterpret_cast<decltype(&RegEnumKeyEx)>(real("_Z12RegEnumKeyExP17omra_registry_keyjPcPjS2_S1_S2_P8FILETIME"));
  count("RegEnumKeyEx");
  return next(key, index, name, name_length, reserved, key_class, class_length, last_write);
}
LONG RegEnumValue(HKEY key, DWORD index, LPTSTR name, LPDWORD name_length, LPDWORD reserved, LPDWORD type,
                  LPBYTE data, LPDWORD data_size) {
  static auto next =
      reinterpret_cast<decltype(&RegEnumValue)>(real("_Z12RegEnumValueP17omra_registry_keyjPcPjS2_S2_PhS2_"));
  count("RegEnumValue");
  return next(key, index, name, name_length, reserved, type, data, data_size);
}
LONG RegQueryValueEx(HKEY key, LPCTSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD data_size) {
  static auto next =
      reinterpret_cast<decltype(&RegQueryValueEx)>(real("_Z15RegQueryValueExP17omra_registry_keyPKcPjS3_PhS3_"));
  count("RegQueryValueEx");
  return next(key, name, reserved, type, data, data_size);
}
LONG RegSetValueEx(HKEY key, LPCTSTR name, DWORD reserved, DWORD type, const BYTE *data, DWORD data_size) {
  static auto next = reinterpret_cast<decltype(&RegSetValueEx)>(real("_Z13RegSetValueExP17omra_registry_keyPKcjjPKhj"));
  count("RegSetValueEx");
  return next(key, name, reserved, type, data, data_size);
}
LONG RegDeleteKey(HKEY key, LPCTSTR sub_key) {
  static auto next = reinterpret_cast<decltype(&RegDeleteKey)>(real("_Z12RegDeleteKeyP17omra_registry_keyPKc"));
  count("RegDeleteKey");
  return next(key, sub_key);
}
LONG RegDeleteValue(HKEY key, LPCTSTR name) {
  static auto next = reinterpret_cast<decltype(&RegDeleteValue)>(real("_Z14RegDeleteValueP17omra_registry_keyPKc"));
  count("RegDeleteValue");
  return next(key, name);
}

namespace {

std::string g_folder;

// The store: 99 connections as Portico writes them (12 values, the password scrambled), each with 10
// user variables of which 5 override defaults, and 20 default variables.
void build_store() {
  g_folder = omra_bench::use_temporary_stores("/tmp/portico-bench-XXXXXX", "user.db");
  omra_bench::write_default_variables(kDefaultVariables);
  omra_bench::write_connections(HKEY_CURRENT_USER, kStorePath, kConnections, 2, kUserVariables);
}

int list_once() {
  OmraConnection **list = OmraGetConnectionList();
  int n = 0;
  while (list && list[n]) ++n;
  OmraFreeConnectionList(list);
  return n;
}

void BM_OmraGetConnectionList(benchmark::State &state) {
  int listed = 0;
  for (auto _ : state) {
    listed = list_once();
    if (listed != kConnections) state.SkipWithError("the list does not hold the 99 connections");
  }
  g_calls.clear();
  g_counting = true;
  list_once();
  g_counting = false;
  long total = 0;
  for (const auto &[name, calls] : g_calls) total += calls;
  state.counters["connections"] = listed;
  state.counters["registry_calls"] = static_cast<double>(total);
  state.counters["calls_per_connection"] = static_cast<double>(total) / kConnections;
}
BENCHMARK(BM_OmraGetConnectionList)->Unit(benchmark::kMillisecond);

// The same listing when another connection has changed the store since the last one, so that nothing
// read before may be given again: one value of one connection is rewritten between listings.
void BM_OmraGetConnectionListAfterAChange(benchmark::State &state) {
  HKEY connection = nullptr;
  std::string path = std::string(kStorePath) + "\\Connection 00";
  if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &connection) != ERROR_SUCCESS) {
    state.SkipWithError("the first connection does not open");
    return;
  }
  unsigned long round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    omra_bench::set_text(connection, "path", "/data/changed" + std::to_string(++round));
    state.ResumeTiming();
    if (list_once() != kConnections) state.SkipWithError("the list does not hold the 99 connections");
  }
  RegCloseKey(connection);
}
BENCHMARK(BM_OmraGetConnectionListAfterAChange)->Unit(benchmark::kMillisecond);

// The registry's part of the listing: the store key with every connection below it, read whole.
void BM_OmraRegReadTree(benchmark::State &state) {
  size_t connections = 0;
  for (auto _ : state) {
    OmraRegistryTree tree;
    if (OmraRegReadTree(HKEY_CURRENT_USER, kStorePath, &tree) != ERROR_SUCCESS) state.SkipWithError("the store key does not read");
    connections = tree.subkeys.size();
  }
  state.counters["connections"] = static_cast<double>(connections);
}
BENCHMARK(BM_OmraRegReadTree)->Unit(benchmark::kMillisecond);

// What the listing is compared with: one SQLite select of every value of every connection and of its
// variables, straight from the store file, copied out row by row.
void BM_BareSqliteSelect(benchmark::State &state) {
  sqlite3 *db = nullptr;
  if (sqlite3_open_v2(std::getenv("OMRA_USER_REGISTRY"), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    state.SkipWithError("the store does not open");
    return;
  }
  const char *sql =
      "WITH RECURSIVE below(id) AS ("
      "  SELECT k.id FROM keys k WHERE k.parent = (SELECT c.id FROM keys s JOIN keys o ON o.parent = s.id"
      "    JOIN keys c ON c.parent = o.id WHERE s.parent = 1 AND s.name = 'SOFTWARE' AND o.name = 'OMRA'"
      "    AND c.name = 'Connection Names')"
      "  UNION ALL SELECT k.id FROM keys k JOIN below b ON k.parent = b.id)"
      " SELECT v.key, v.name, v.data FROM below b JOIN vals v ON v.key = b.id";
  sqlite3_stmt *stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_close(db);
    return;
  }
  size_t rows = 0;
  std::vector<std::string> values;
  for (auto _ : state) {
    values.clear();
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      values.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)));
      values.emplace_back(static_cast<const char *>(sqlite3_column_blob(stmt, 2)), static_cast<size_t>(sqlite3_column_bytes(stmt, 2)));
    }
    sqlite3_reset(stmt);
    rows = values.size() / 2;
  }
  state.counters["rows"] = static_cast<double>(rows);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}
BENCHMARK(BM_BareSqliteSelect)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  build_store();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\nRegistry calls of one OmraGetConnectionList over %d connections:\n", kConnections);
  long total = 0;
  for (const auto &[name, calls] : g_calls) {
    std::printf("  %-22s %7ld  (%.1f per connection)\n", name.c_str(), calls, static_cast<double>(calls) / kConnections);
    total += calls;
  }
  std::printf("  %-22s %7ld  (%.1f per connection)\n", "all", total, static_cast<double>(total) / kConnections);
  std::error_code ignored;
  std::filesystem::remove_all(g_folder, ignored);
  return 0;
}
