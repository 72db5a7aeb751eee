// Writing a connection's user variables (SaveUserVariablesResult, what `portico vars --set`, `edit`,
// `import` and the dialogs' callers use) at 100 and 1,000 variables, each time over the variables of
// the previous run, as a user who sets one more variable rewrites them all. The cost should grow with
// the number of variables: compare the two times' ratio with the size ratio of 10.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "omraplatform/registry.h"
#include "portico/connect_info.h"
#include "portico/registry_store.h"
#include "registry_builder.h"

namespace {

constexpr char kConnection[] = "Variables";

void BM_SaveUserVariables(benchmark::State &state) {
  const int count = static_cast<int>(state.range(0));
  CConnectInfo info;
  for (int v = 0; v < count; ++v) {
    std::string name = "VARIABLE_" + std::to_string(v);
    info.AddVariable(name.c_str(), ("variable number " + std::to_string(v)).c_str(), std::to_string(v).c_str());
  }
  HKEY key = omra_bench::create(HKEY_CURRENT_USER, std::string(PORTICO_CONNECTION_STORE "\\") + kConnection);
  RegCloseKey(key);
  // The first save writes into an empty key; every timed one replaces as many variables as it writes.
  SaveUserVariablesResult(HKEY_CURRENT_USER, kConnection, info, PORTICO_CONNECTION_STORE);
  for (auto _ : state) {
    if (SaveUserVariablesResult(HKEY_CURRENT_USER, kConnection, info, PORTICO_CONNECTION_STORE) != ERROR_SUCCESS) {
      state.SkipWithError("the variables were not written");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * count);
  RemoveConnectionKey(HKEY_CURRENT_USER, PORTICO_CONNECTION_STORE, kConnection);
}
BENCHMARK(BM_SaveUserVariables)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  std::string folder = omra_bench::use_temporary_stores("/tmp/portico-variables-bench-XXXXXX", "user.db");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(folder);
  return 0;
}
