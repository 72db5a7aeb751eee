// Remote calls over loopback against a zentrixd process, each beside a raw socket exchange of the same
// byte sequence with a raw peer process on the same machine in the same run:
//  - ping: a 16-byte request and a 15-byte reply;
//  - a request of 100,000 bytes: 110 packets, each of the first 109 answered by a 12-byte OK message,
//    then the 15-byte reply;
//  - the same two by the library client against a raw peer (the library's request, its packets and its
//    reading of the answers, with prepared answers), each round trip timed in turn with one of the raw
//    exchange, and printed at the end as ratios to it (median and mean).
// Every benchmark reports the mean and the 50th, 99th and 99.9th percentiles and the maximum of one
// round trip, in microseconds, so that a stall (such as a 40 ms delayed acknowledgment) shows up.
// Client and peers (zentrixd, the raw peers) run on one CPU unless --placement says otherwise
// (placement.h): every exchange of the run under the same placement, printed with the figures.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "groups/groups.h"
#include "placement.h"
#include "pack/buffer.h"
#include "pack/descriptors.h"
#include "pack/pack.h"
#include "pack/packet.h"
#include "trlipc.h"
#include "zentrixd_launcher.h"

namespace {

constexpr int kPing = 22;
constexpr int kDeleteRdf = 36;            // answers with the length of its text argument
constexpr int kLongText = 100000 - 17;    // 11 + 1 + 4 + text + terminator = 100,000 bytes
constexpr int kPacket = 920;

using Clock = std::chrono::steady_clock;

// Set by main before any benchmark runs.
const omra_bench::Placement *g_placement = nullptr;

void report(benchmark::State &state, std::vector<double> &us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  auto at = [&](double q) { return us[std::min(us.size() - 1, static_cast<size_t>(q * static_cast<double>(us.size())))]; };
  double sum = 0;
  for (double v : us) sum += v;
  state.counters["mean_us"] = sum / static_cast<double>(us.size());
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
  state.counters["p999_us"] = at(0.999);
  state.counters["max_us"] = us.back();
}

// zentrixd started once for the whole run.
struct Server {
  zentrixd::Launcher launcher;
  std::string service;
  Server() {
    std::string error;
    if (!launcher.start(ZENTRIXD_PATH, {}, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::abort();
    }
    if (!g_placement->place_peer(launcher.pid())) {
      std::perror("cannot place zentrixd");
      std::abort();
    }
    service = launcher.service();
  }
};

Server &server() {
  static Server s;
  return s;
}

int connect_client() {
  rpi_login_record login{};
  std::snprintf(login.service, sizeof login.service, "trl");
  std::snprintf(login.user, sizeof login.user, "bench");
  int instance = -1;
  char *message = nullptr;
  std::string service = server().service;
  if (ipc_connect("127.0.0.1", service.data(), &login, 2, 0, 0, const_cast<rpi_group *>(trl::trlrpi_group()),
                  &instance, &message) != 0) {
    std::abort();
  }
  memory_null_no_len(&message);
  return instance;
}

void BM_PingZentrixd(benchmark::State &state) {
  int instance = connect_client();
  std::vector<double> us;
  for (auto _ : state) {
    auto start = Clock::now();
    if (ipc_request(instance, kPing, &instance) != 0) state.SkipWithError("ping failed");
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  ipc_disconnect(instance, 1);
  report(state, us);
}
BENCHMARK(BM_PingZentrixd)->Iterations(20000)->UseRealTime();

void BM_Request100KZentrixd(benchmark::State &state) {
  int instance = connect_client();
  std::string text(kLongText, 't');
  char *name = text.data();
  std::vector<double> us;
  for (auto _ : state) {
    auto start = Clock::now();
    if (ipc_request(instance, kDeleteRdf, &instance, &name) != kLongText) state.SkipWithError("request failed");
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  ipc_disconnect(instance, 1);
  report(state, us);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 100000);
}
BENCHMARK(BM_Request100KZentrixd)->Iterations(2000)->UseRealTime();

// The raw peer: a forked process that receives fixed-size messages and answers each with fixed bytes,
// on one loopback connection. It knows nothing of the protocol: the answers are prepared packets.
struct Step {
  int in;              // bytes to receive
  std::string answer;  // bytes to send back (may be empty)
};

struct RawPeer {
  pid_t pid = -1;
  int fd = -1;  // the raw client's connection; -1 when a library client connects itself
  int port = 0;
  // Runs prologue once, then plan for ever. With connect_here the raw client's socket is made here.
  RawPeer(std::vector<Step> prologue, std::vector<Step> plan, bool nodelay, bool connect_here = true) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr *>(&a), &length) != 0) {
      std::abort();
    }
    port = ntohs(a.sin_port);
    pid = fork();
    if (pid == 0) {
      if (!g_placement->place_peer(0)) _exit(3);
      int peer = accept(listener, nullptr, nullptr);
      int one = 1;
      if (nodelay) setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      std::vector<char> buffer(1 << 20);
      auto play = [&](const Step &step) {
        if (recv(peer, buffer.data(), static_cast<size_t>(step.in), MSG_WAITALL) != step.in) _exit(0);
        auto n = static_cast<ssize_t>(step.answer.size());
        if (n > 0 && send(peer, step.answer.data(), step.answer.size(), 0) != n) _exit(0);
      };
      for (const Step &step : prologue) play(step);
      for (;;) {
        for (const Step &step : plan) play(step);
      }
    }
    close(listener);
    if (!connect_here) return;
    fd = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    if (nodelay) setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) std::abort();
  }
  ~RawPeer() {
    if (fd >= 0) close(fd);
    if (pid > 0) kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  std::string service() const { return "#" + std::to_string(port); }
};

bool send_all(int fd, const char *p, int n) { return send(fd, p, static_cast<size_t>(n), 0) == n; }
bool receive_all(int fd, char *p, int n) { return recv(fd, p, static_cast<size_t>(n), MSG_WAITALL) == n; }

// n zero bytes: what the raw exchange answers with.
std::string zeros(int n) { return std::string(static_cast<size_t>(n), '\0'); }

// 100,000 bytes split as the library splits them: ceil((100000 - 11) / 909) = 110 packets, 109 of 920
// bytes (909 body bytes each) and a last one of 11 + 908 bytes.
constexpr int kBody = kPacket - 11;
constexpr int kParts = (100000 - 11 + kBody - 1) / kBody;
constexpr int kLast = 11 + (100000 - 11 - (kParts - 1) * kBody);
static_assert(kParts == 110 && kLast == 919);

void BM_PingRaw(benchmark::State &state) {
  RawPeer peer({}, {{16, zeros(15)}}, state.range(0) != 0);
  char request[16] = {}, reply[15];
  std::vector<double> us;
  for (auto _ : state) {
    auto start = Clock::now();
    if (!send_all(peer.fd, request, 16) || !receive_all(peer.fd, reply, 15)) state.SkipWithError("raw failed");
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  report(state, us);
}
BENCHMARK(BM_PingRaw)->Arg(1)->Arg(0)->ArgName("nodelay")->Iterations(20000)->UseRealTime();

void BM_Request100KRaw(benchmark::State &state) {
  std::vector<Step> plan(kParts - 1, {kPacket, zeros(12)});
  plan.push_back({kLast, zeros(15)});
  RawPeer peer({}, plan, state.range(0) != 0);
  char packet[kPacket] = {}, answer[15];
  std::vector<double> us;
  for (auto _ : state) {
    auto start = Clock::now();
    bool ok = true;
    for (int i = 0; ok && i < kParts - 1; ++i) ok = send_all(peer.fd, packet, kPacket) && receive_all(peer.fd, answer, 12);
    ok = ok && send_all(peer.fd, packet, kLast) && receive_all(peer.fd, answer, 15);
    if (!ok) state.SkipWithError("raw failed");
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  report(state, us);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 100000);
}
BENCHMARK(BM_Request100KRaw)->Arg(1)->Arg(0)->ArgName("nodelay")->Iterations(2000)->UseRealTime();

// The library client against the raw peer: the same bytes as the raw exchange (with Nagle's algorithm
// off on both sides, as the library sets it), but built, sent, received and read by the library. The
// peer answers the login with a prepared login reply, every part with a prepared OK message and every
// request with a prepared reply, so the figures measure the client library apart from any server.
std::string packet_bytes(ipc_buffer *b) {
  std::string out(reinterpret_cast<char *>(b->data), static_cast<size_t>(b->length));
  trl::buffer_release(b);
  return out;
}

std::string reply_packet(int message, int32_t status, void **values) {
  ipc_buffer *b = trl::buffer_new(0);
  if (!b || trl::packbld_reply(2, message, 1, status, b, values) != 0) std::abort();
  return packet_bytes(b);
}

std::string ok_packet() {
  ipc_buffer *b = trl::buffer_new(12);
  if (!b || trl::packbld_control(2, IPC_MSG_OK, 1, b) != 0) std::abort();
  return packet_bytes(b);
}

std::vector<Step> login_prologue() {
  trl::rpi_register_group(trl::trlrpi_group());
  char empty[] = "";
  char text[] = "raw";
  char *reconnect = empty;
  char *message = text;
  int32_t status = 0;
  void *values[4] = {nullptr, &reconnect, &status, &message};
  return {{714, reply_packet(IPC_MSG_LOGIN, 0, values)}};
}

int connect_library(const RawPeer &peer) {
  rpi_login_record login{};
  std::snprintf(login.user, sizeof login.user, "bench");
  int instance = -1;
  char *message = nullptr;
  std::string service = peer.service();
  if (ipc_connect("127.0.0.1", service.data(), &login, 2, 0, 0, const_cast<rpi_group *>(trl::trlrpi_group()),
                  &instance, &message) != 0) {
    std::abort();
  }
  memory_null_no_len(&message);
  return instance;
}

// The library's figures beside those of a raw exchange timed in the same loop, one round trip of each
// in turn, so that whatever else the machine does weighs on both alike.
struct Ratio {
  double median;
  double mean;
};
std::map<std::string, Ratio> g_ratios;

double median_of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
double mean_of(const std::vector<double> &v) {
  double sum = 0;
  for (double x : v) sum += x;
  return sum / static_cast<double>(v.size());
}

void report_beside_raw(benchmark::State &state, const char *what, std::vector<double> &library,
                       std::vector<double> &raw) {
  if (library.empty() || raw.empty()) return;
  Ratio r{median_of(library) / median_of(raw), mean_of(library) / mean_of(raw)};
  state.counters["raw_p50_us"] = median_of(raw);
  state.counters["raw_mean_us"] = mean_of(raw);
  state.counters["ratio_p50"] = r.median;
  state.counters["ratio_mean"] = r.mean;
  g_ratios[what] = r;
  report(state, library);
}

template <typename Fn>
double time_us(Fn fn) {
  auto start = Clock::now();
  fn();
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void BM_PingLibraryRaw(benchmark::State &state) {
  auto prologue = login_prologue();
  void *none[1] = {};
  RawPeer peer(prologue, {{16, reply_packet(kPing, 0, none)}}, true, false);
  RawPeer raw_peer({}, {{16, zeros(15)}}, true);
  int instance = connect_library(peer);
  char request[16] = {}, reply[15];
  std::vector<double> library, raw;
  for (auto _ : state) {
    library.push_back(time_us([&] {
      if (ipc_request(instance, kPing, &instance) != 0) state.SkipWithError("ping failed");
    }));
    raw.push_back(time_us([&] {
      if (!send_all(raw_peer.fd, request, 16) || !receive_all(raw_peer.fd, reply, 15)) state.SkipWithError("raw failed");
    }));
  }
  ipc_diskumbobulate(instance);
  report_beside_raw(state, "ping", library, raw);
}
BENCHMARK(BM_PingLibraryRaw)->Iterations(20000)->UseRealTime();

void BM_Request100KLibraryRaw(benchmark::State &state) {
  auto prologue = login_prologue();
  void *none[2] = {};
  std::vector<Step> plan(kParts - 1, {kPacket, ok_packet()});
  plan.push_back({kLast, reply_packet(kDeleteRdf, kLongText, none)});
  RawPeer peer(prologue, plan, true, false);
  std::vector<Step> raw_plan(kParts - 1, {kPacket, zeros(12)});
  raw_plan.push_back({kLast, zeros(15)});
  RawPeer raw_peer({}, raw_plan, true);
  int instance = connect_library(peer);
  std::string text(kLongText, 't');
  char *name = text.data();
  char packet[kPacket] = {}, answer[15];
  std::vector<double> library, raw;
  for (auto _ : state) {
    library.push_back(time_us([&] {
      if (ipc_request(instance, kDeleteRdf, &instance, &name) != kLongText) state.SkipWithError("request failed");
    }));
    raw.push_back(time_us([&] {
      bool ok = true;
      for (int i = 0; ok && i < kParts - 1; ++i) {
        ok = send_all(raw_peer.fd, packet, kPacket) && receive_all(raw_peer.fd, answer, 12);
      }
      if (!ok || !send_all(raw_peer.fd, packet, kLast) || !receive_all(raw_peer.fd, answer, 15)) {
        state.SkipWithError("raw failed");
      }
    }));
  }
  ipc_diskumbobulate(instance);
  report_beside_raw(state, "100 KB request", library, raw);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 100000);
}
BENCHMARK(BM_Request100KLibraryRaw)->Iterations(2000)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  omra_bench::Placement placement(&argc, argv);
  g_placement = &placement;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  placement.announce();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto &[what, r] : g_ratios) {
    std::printf("library client / raw exchange, %s: median %.3f, mean %.3f (target at most 1.1; placement %s)\n",
                what.c_str(), r.median, r.mean, placement.describe().c_str());
  }
  return 0;
}
