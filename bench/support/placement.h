// Where a benchmark's client and the peer processes it talks to run. A round trip between processes
// on two CPUs pays a cross-CPU wake-up (tens of microseconds on a virtual machine) that a round trip on
// one CPU does not, and the scheduler decides afresh which one each exchange gets. Two exchanges
// compared in one run are therefore both run under one placement, chosen on the command line:
//   --placement=same    client and peers pinned to one CPU (the default)
//   --placement=apart   client pinned to one CPU, its peers to another
//   --placement=system  nobody pinned: the scheduler places them
// The client's CPU is the last one this process may use (CPU 0 usually takes more of the machine's
// interrupts); --cpu=N picks another. The placement is kept in the benchmark's context ("placement"),
// which Google Benchmark prints before the figures and writes into its JSON output.
#pragma once

#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace omra_bench {

class Placement {
 public:
  enum Mode { kSame, kApart, kSystem };

  // Takes --placement=... and --cpu=N out of argv (before Google Benchmark reads the rest) and pins
  // this process. Exits with status 2 and a one-line message on a bad value or an impossible
  // placement (apart on a process allowed a single CPU, a CPU it may not use).
  Placement(int *argc, char **argv) {
    int kept = 1;
    int chosen = -1;
    for (int i = 1; i < *argc; ++i) {
      if (std::strncmp(argv[i], "--placement=", 12) == 0) {
        std::string mode = argv[i] + 12;
        if (mode == "same") {
          m_mode = kSame;
        } else if (mode == "apart") {
          m_mode = kApart;
        } else if (mode == "system") {
          m_mode = kSystem;
        } else {
          fail("--placement takes same, apart or system, not '" + mode + "'");
        }
      } else if (std::strncmp(argv[i], "--cpu=", 6) == 0) {
        char *end = nullptr;
        long cpu = std::strtol(argv[i] + 6, &end, 10);
        if (end == argv[i] + 6 || *end != '\0' || cpu < 0 || cpu >= CPU_SETSIZE) {
          fail(std::string("--cpu takes a CPU number, not '") + (argv[i] + 6) + "'");
        }
        chosen = static_cast<int>(cpu);
      } else {
        argv[kept++] = argv[i];
      }
    }
    *argc = kept;
    argv[kept] = nullptr;

    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) fail(std::string("sched_getaffinity: ") + std::strerror(errno));
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &allowed)) cpus.push_back(cpu);
    }
    m_allowed = list(cpus);
    if (m_mode == kSystem) return;
    if (chosen >= 0 && !CPU_ISSET(chosen, &allowed)) {
      fail("--cpu=" + std::to_string(chosen) + ": this process may only run on CPUs " + m_allowed);
    }
    m_client = chosen >= 0 ? chosen : cpus.back();
    m_peer = m_client;
    if (m_mode == kApart) {
      m_peer = -1;
      for (int cpu : cpus) {
        if (cpu != m_client) m_peer = cpu;
      }
      if (m_peer < 0) fail("--placement=apart needs two CPUs; this process may only run on CPU " + m_allowed);
    }
    if (!pin(0, m_client)) fail("cannot pin this process to CPU " + std::to_string(m_client) + ": " + std::strerror(errno));
  }

  Mode mode() const { return m_mode; }

  // Moves a peer process (0: the calling one, as a forked peer calls it) to the peers' CPU. Processes
  // it starts later inherit the CPU, so a server placed before its first connection places its
  // children too. false (errno set) when the process could not be moved.
  bool place_peer(pid_t pid) const { return m_mode == kSystem || pin(pid, m_peer); }

  std::string describe() const {
    switch (m_mode) {
      case kSame: return "same: client and peers on CPU " + std::to_string(m_client);
      case kApart: return "apart: client on CPU " + std::to_string(m_client) + ", peers on CPU " + std::to_string(m_peer);
      case kSystem: break;
    }
    return "system: not pinned, CPUs " + m_allowed + " allowed";
  }

  // Records the placement in the benchmark context; call before running the benchmarks.
  void announce() const { benchmark::AddCustomContext("placement", describe()); }

 private:
  [[noreturn]] static void fail(const std::string &why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    std::exit(2);
  }

  static bool pin(pid_t pid, int cpu) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return sched_setaffinity(pid, sizeof one, &one) == 0;
  }

  // "0-1", "0,2": the CPUs in the form taskset and /sys print them.
  static std::string list(const std::vector<int> &cpus) {
    std::string out;
    for (size_t i = 0; i < cpus.size();) {
      size_t j = i;
      while (j + 1 < cpus.size() && cpus[j + 1] == cpus[j] + 1) ++j;
      if (!out.empty()) out += ',';
      out += std::to_string(cpus[i]);
      if (j > i) out += '-' + std::to_string(cpus[j]);
      i = j + 1;
    }
    return out;
  }

  Mode m_mode = kSame;
  int m_client = -1;
  int m_peer = -1;
  std::string m_allowed;
};

}  // namespace omra_bench
