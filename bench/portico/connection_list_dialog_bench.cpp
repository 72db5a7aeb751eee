// The connection list dialog ("Server Connect", CConnectionListDlg) over 99 and 1,000 user connections
// (12 values and 10 user variables each; 20 default variables of the machine):
//  - tab switch: the CPU time of the process from choosing the "User Connections" tab (coming from the
//    empty system tab) until its rows are drawn;
//  - listing: the registry reads behind those rows alone (ListConnections, and deleting the records);
//  - scroll and select: scrolling to the last row and clicking it, then back to the first.
// The two sizes are two stores of the same user registry file, so that both read the same database.
//
// The dialog is drawn by the scripted presenter, the framework's own test driver. With --qt it is drawn
// by the Qt presenter instead: DISPLAY must name an X server (Xvfb :99 & DISPLAY=:99). --screenshot=FILE
// saves the dialog showing 1,000 rows (Qt only). A summary with the ratio of the two sizes follows the
// table; times are CPU time of the whole process, measured with CLOCK_PROCESS_CPUTIME_ID.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "connection_store.h"
#include "omraplatform/presenter.h"
#include "omraplatform/scripted_presenter.h"
#include "portico/connection_listing.h"
#include "portico/dialogs/connection_list_dlg.h"
#include "portico/module.h"
#include "resources/connection_list_ids.h"
#include "resources/resource.h"

namespace {

constexpr int kSizes[] = {99, 1000};
constexpr int kUserVariables = 10;
constexpr int kDefaultVariables = 20;

std::string store_path(int connections) {
  return "SOFTWARE\\OMRA\\Bench " + std::to_string(connections) + "\\Connection Names";
}

double cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Seconds of CPU time per measured step, by measurement and size, over every run of a benchmark.
struct Sum {
  double seconds = 0;
  long steps = 0;
  double mean() const { return steps ? seconds / static_cast<double>(steps) : 0; }
};
std::map<std::string, std::map<int, Sum>> g_sums;

// Times one step of a benchmark iteration in CPU time and reports it as the iteration's time.
template <typename Step>
void timed(benchmark::State &state, const char *measurement, Step step) {
  double start = cpu_seconds();
  step();
  double spent = cpu_seconds() - start;
  state.SetIterationTime(spent);
  Sum &sum = g_sums[measurement][static_cast<int>(state.range(0))];
  sum.seconds += spent;
  ++sum.steps;
}

// The dialog shown modeless on the system tab (the machine store holds no connections) over the store
// of one size.
class ShownList {
 public:
  explicit ShownList(int connections)
      : m_path(store_path(connections)), m_dialog("", m_path.c_str(), nullptr) {
    m_dialog.m_hHive = HKEY_LOCAL_MACHINE;
    m_created = m_dialog.Create(IDD_CONNECTION_LIST) != FALSE;
    if (m_created) m_dialog.ShowWindow(SW_SHOW);
  }
  ~ShownList() {
    if (m_created) m_dialog.DestroyWindow();
  }
  bool created() const { return m_created; }
  HWND control(int id) { return m_dialog.GetDlgItem(id)->GetSafeHwnd(); }
  CListCtrl &rows() { return *static_cast<CListCtrl *>(CWnd::FromHandle(control(IDC_LIST_CONNECTIONS))); }
  void draw() { m_dialog.UpdateWindow(); }
  CConnectionListDlg &dialog() { return m_dialog; }

 private:
  std::string m_path;
  CConnectionListDlg m_dialog;
  bool m_created = false;
};

bool select_tab(ShownList &list, int tab) {
  std::string why;
  if (!omra::UserSelectTab(list.control(IDC_LIST_TABS), tab, &why)) {
    std::fprintf(stderr, "choosing tab %d failed: %s\n", tab, why.c_str());
    return false;
  }
  return true;
}

void BM_TabSwitch(benchmark::State &state) {
  AFX_MANAGE_STATE(PorticoGetModuleState());
  int connections = static_cast<int>(state.range(0));
  ShownList list(connections);
  if (!list.created()) {
    state.SkipWithError("the dialog could not be shown");
    return;
  }
  for (auto _ : state) {
    if (!select_tab(list, 0)) break;
    bool chosen = false;
    timed(state, "tab switch", [&] {
      chosen = select_tab(list, 1);
      list.draw();
    });
    if (!chosen || list.rows().GetItemCount() != connections) {
      state.SkipWithError("the user tab does not show every connection");
      break;
    }
  }
  state.counters["rows"] = list.rows().GetItemCount();
}

void BM_Listing(benchmark::State &state) {
  int connections = static_cast<int>(state.range(0));
  std::string path = store_path(connections);
  size_t listed = 0;
  for (auto _ : state) {
    timed(state, "listing", [&] {
      std::vector<OmraConnection *> table;
      ListConnections(HKEY_CURRENT_USER, path.c_str(), PorticoListOptions{}, table);
      listed = table.size();
      for (OmraConnection *record : table) delete record;
    });
  }
  if (listed != static_cast<size_t>(connections)) state.SkipWithError("the listing does not hold every connection");
}

void BM_ScrollAndSelect(benchmark::State &state) {
  AFX_MANAGE_STATE(PorticoGetModuleState());
  int connections = static_cast<int>(state.range(0));
  ShownList list(connections);
  if (!list.created() || !select_tab(list, 1)) {
    state.SkipWithError("the dialog could not be shown on the user tab");
    return;
  }
  HWND rows = list.control(IDC_LIST_CONNECTIONS);
  bool clicked = true;
  for (auto _ : state) {
    timed(state, "scroll and select", [&] {
      for (int row : {connections - 1, 0}) {
        list.rows().EnsureVisible(row, FALSE);
        clicked = clicked && omra::UserClickRow(rows, row);
        list.draw();
      }
    });
    if (!clicked) {
      state.SkipWithError("a row could not be clicked");
      break;
    }
  }
}

BENCHMARK(BM_TabSwitch)->ArgName("rows")->Arg(kSizes[0])->Arg(kSizes[1])->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Listing)->ArgName("rows")->Arg(kSizes[0])->Arg(kSizes[1])->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollAndSelect)
    ->ArgName("rows")
    ->Arg(kSizes[0])
    ->Arg(kSizes[1])
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void print_summary(const char *presenter) {
  std::printf("\nConnection list dialog, %s presenter: CPU time per step (mean over every run)\n", presenter);
  std::printf("  %-18s %12s %12s %8s\n", "step", "99 rows", "1000 rows", "ratio");
  for (const char *measurement : {"tab switch", "listing", "scroll and select"}) {
    const Sum &small = g_sums[measurement][kSizes[0]];
    const Sum &large = g_sums[measurement][kSizes[1]];
    if (!small.steps || !large.steps) continue;
    std::printf("  %-18s %9.2f ms %9.2f ms %8.1f\n", measurement, small.mean() * 1e3, large.mean() * 1e3,
                large.mean() / small.mean());
  }
  const Sum &small = g_sums["tab switch"][kSizes[0]];
  const Sum &large = g_sums["tab switch"][kSizes[1]];
  if (small.steps && large.steps) {
    std::printf("Targets for the tab switch: 1000 rows at most 12 times 99 rows (%.1f), under 300 ms (%.1f ms).\n",
                large.mean() / small.mean(), large.mean() * 1e3);
  }
}

// Shows the 1,000-row list on the user tab and saves its picture.
bool save_screenshot(const std::string &png) {
  AFX_MANAGE_STATE(PorticoGetModuleState());
  ShownList list(kSizes[1]);
  if (!list.created() || !select_tab(list, 1)) return false;
  list.draw();
  return omra::GetPresenter()->Screenshot(list.dialog().GetSafeHwnd(), png.c_str());
}

}  // namespace

int main(int argc, char **argv) {
  // This program's own options go before Google Benchmark sees the rest.
  bool qt = false;
  std::string screenshot;
  std::vector<char *> rest;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], "--qt") == 0) {
      qt = true;
    } else if (i > 0 && std::strncmp(argv[i], "--screenshot=", 13) == 0) {
      screenshot = argv[i] + 13;
    } else {
      rest.push_back(argv[i]);
    }
  }
  int rest_count = static_cast<int>(rest.size());
  rest.push_back(nullptr);
  benchmark::Initialize(&rest_count, rest.data());
  if (benchmark::ReportUnrecognizedArguments(rest_count, rest.data())) return 2;

  std::string folder = omra_bench::use_temporary_stores("/tmp/portico-dialog-bench-XXXXXX", "user.db");
  omra_bench::write_default_variables(kDefaultVariables);
  for (int connections : kSizes) {
    omra_bench::write_connections(HKEY_CURRENT_USER, store_path(connections), connections, 4, kUserVariables);
  }

  omra::ScriptedPresenter scripted;
  std::unique_ptr<omra::ScopedPresenter> installed;
  if (!qt) {
    installed = std::make_unique<omra::ScopedPresenter>(scripted);
  } else if (const char *why = omra::GetPresenter()->Unavailable()) {
    std::fprintf(stderr, "--qt: the Qt presenter cannot show the dialog: %s\n", why);
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  print_summary(qt ? "Qt" : "scripted");
  int status = 0;
  if (!screenshot.empty()) {
    if (save_screenshot(screenshot)) {
      std::printf("The dialog with %d rows: %s\n", kSizes[1], screenshot.c_str());
    } else {
      std::fprintf(stderr, "the screenshot %s could not be saved (it needs --qt)\n", screenshot.c_str());
      status = 1;
    }
  }
  installed.reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return status;
}
