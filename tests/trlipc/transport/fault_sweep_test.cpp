// Fault sweeps: a connection cut after every byte offset of a login, a call and a three-part request,
// and every allocation of a connect and a call failed in turn. Each run must end with the documented
// result and log entries, leave its channel freed and its descriptors closed (and, in the sanitizer
// build, nothing leaked).
#include <string>
#include <vector>

#include "../failing_allocator.h"
#include "seams_fixture.h"

namespace {

using omra::test::join;
using omra::test::kDeleteRdf;
using omra::test::kFaultProtocol;
using omra::test::kPing;
using omra::test::logged_codes;
using omra::test::SeamsTest;
using Plan = trl::FaultPlan;

constexpr int kHeader = 11;

// One piece of the byte stream of a run, in the order it travels, with what a cut inside it leads to.
struct Segment {
  const char *what;
  Plan::Direction direction;
  int bytes;
  int result;              // of ipc_connect for the login's pieces, of ipc_request for the call's
  int last_error;          // the ipc last error afterwards, 0 when not checked
  std::vector<int> codes;  // the error entries of the log, in order
};

std::vector<int> repeat(int socket_code, int code, int times, int then = 0) {
  std::vector<int> out{socket_code};
  out.insert(out.end(), static_cast<size_t>(times), code);
  if (then) out.push_back(then);
  return out;
}

// The login: its request of 714 bytes out, the reply's header and body back. Any failure of the login
// call is 711, after the exchange's own entries.
std::vector<Segment> login_segments(int reply_bytes) {
  return {
      {"login request", Plan::kSend, 714, IPC_REPORTED, 711, {606, 711}},
      {"login reply header", Plan::kReceive, kHeader, IPC_REPORTED, 711, repeat(619, 720, 4, 711)},
      {"login reply body", Plan::kReceive, reply_bytes - kHeader, IPC_REPORTED, 711, repeat(619, 721, 4, 711)},
  };
}

// A reply to a call: a header or body that is not received is passed up as 720 or 721 and written
// again by every step on the way (receive packet, receive message, exchange, request).
void add_reply(std::vector<Segment> &s, int reply_bytes) {
  s.push_back({"reply header", Plan::kReceive, kHeader, 720, 720, repeat(619, 720, 4)});
  s.push_back({"reply body", Plan::kReceive, reply_bytes - kHeader, 721, 721, repeat(619, 721, 4)});
}

struct Outcome {
  int result = 0;
  int last_error = 0;
  std::vector<int> codes;
  bool channel_freed = false;
  int descriptors = 0;
};

class FaultSweep : public SeamsTest {
 protected:
  // One run: connect through the fault wrapper (cut as plan says), then call (when the login worked),
  // then close the channel as a caller would.
  template <typename Call>
  Outcome run(const Plan &plan, Call call, bool *logged_in) {
    int before = omra::test::open_descriptors();
    trl::fault_configure(&trl::pair_transport(), plan);
    Outcome out;
    int instance = -1;
    out.result = connect(kFaultProtocol, &instance);
    *logged_in = out.result == 0;
    if (*logged_in) out.result = call(instance);
    ipc_getset_last_error(0, &out.last_error, nullptr);
    out.codes = logged_codes();
    ipc_diskumbobulate(instance);
    out.channel_freed = dbirpi_find_instance(instance) == 0;
    peer_.close_all();
    // Each run starts with an empty log and error store.
    trl::ipc_log_close();
    unlink(trl::ipc_log_name());
    trl::ipc_error_store().reset();
    out.descriptors = omra::test::open_descriptors() - before;
    return out;
  }

  // Cuts the run after every byte offset of every segment and compares each outcome with its
  // segment's; the whole list of cut points and outcomes is printed when any differs.
  template <typename Call>
  void sweep(const std::vector<Segment> &segments, Call call) {
    std::string report;
    bool failed = false;
    int64_t offset[2] = {0, 0};
    int runs = 0;
    for (const Segment &s : segments) {
      for (int i = 0; i < s.bytes; ++i, ++runs) {
        Plan plan{Plan::kCut, s.direction, offset[s.direction] + i, false, 0};
        bool logged_in = false;
        Outcome o = run(plan, call, &logged_in);
        bool ok = o.result == s.result && (s.last_error == 0 || o.last_error == s.last_error) && o.codes == s.codes &&
                  o.channel_freed && o.descriptors == 0 && trl::fault_counts().faults == 1;
        failed |= !ok;
        report += std::string(ok ? "   " : "!! ") + (s.direction == Plan::kSend ? "sent " : "received ") +
                  std::to_string(plan.after_bytes) + " (" + s.what + " +" + std::to_string(i) + "): result " +
                  std::to_string(o.result) + ", last error " + std::to_string(o.last_error) + ", log [" +
                  join(o.codes) + "], channel " + (o.channel_freed ? "freed" : "NOT FREED") + ", descriptors +" +
                  std::to_string(o.descriptors) + "; expected " + std::to_string(s.result) + " [" + join(s.codes) +
                  "]\n";
      }
      offset[s.direction] += s.bytes;
    }
    // Past the last byte nothing is cut and the run succeeds.
    bool logged_in = false;
    Outcome clean = run(Plan{Plan::kCut, Plan::kSend, offset[Plan::kSend], false, 0}, call, &logged_in);
    EXPECT_TRUE(logged_in);
    EXPECT_GE(clean.result, 0);
    EXPECT_EQ(trl::fault_counts().faults, 0);
    EXPECT_EQ(trl::fault_counts().received, offset[Plan::kReceive]);
    EXPECT_EQ(trl::fault_counts().sent, offset[Plan::kSend]);
    EXPECT_FALSE(failed) << runs << " cut points:\n" << report;
  }

  // The length of the login reply, from a run without faults.
  int login_reply_bytes() {
    bool logged_in = false;
    run(Plan{}, [](int) { return 0; }, &logged_in);
    EXPECT_TRUE(logged_in);
    return static_cast<int>(trl::fault_counts().received);
  }
};

int ping(int instance) { return ipc_request(instance, kPing, &instance); }

int three_parts(int instance) {
  std::string text(2000 - 17, 't');  // a request of 2000 bytes: 909 + 909 + 171 body bytes
  char *name = text.data();
  return ipc_request(instance, kDeleteRdf, &instance, &name);
}

TEST_F(FaultSweep, CutLoginAtEveryByte) {
  auto segments = login_segments(login_reply_bytes());
  sweep(segments, [](int) { return 0; });
}

TEST_F(FaultSweep, CutCallAtEveryByte) {
  auto segments = login_segments(login_reply_bytes());
  // A failed send is written by the transport alone and passed up as it is; the last error names it.
  segments.push_back({"ping request", Plan::kSend, 16, IPC_REPORTED, 606, {606}});
  add_reply(segments, 15);
  sweep(segments, ping);
}

TEST_F(FaultSweep, CutThreePartRequestAtEveryByte) {
  auto segments = login_segments(login_reply_bytes());
  // Each part but the last waits for an OK message; a failure to receive it passes through the send of
  // the message as well, so it is written once more than a reply's.
  for (int part = 1; part <= 3; ++part) {
    std::string name = "part " + std::to_string(part);
    segments.push_back({part == 1 ? "part 1" : part == 2 ? "part 2" : "part 3", Plan::kSend, part < 3 ? 920 : 182,
                        IPC_REPORTED, 606, {606}});
    if (part < 3) {
      segments.push_back({"OK header", Plan::kReceive, kHeader, 720, 720, repeat(619, 720, 5)});
      segments.push_back({"OK body", Plan::kReceive, 1, 721, 721, repeat(619, 721, 5)});
    }
  }
  add_reply(segments, 15);
  sweep(segments, three_parts);
}

// Every allocation of a connect and a call fails in turn, until one run needs no failing allocation.
TEST_F(FaultSweep, FailEachAllocationOfConnectAndCall) {
  std::string report;
  bool failed = false;
  bool finished = false;
  int n = 1;
  for (; n <= 1000 && !finished; ++n) {
    int before = omra::test::open_descriptors();
    int instance = -1;
    int connected = 0, called = 0;
    bool fired = false;
    {
      omra::test::FailingAllocator failing(n);
      connected = connect(omra::test::kPairProtocol, &instance);
      if (connected == 0) called = ping(instance);
      fired = omra::test::FailingAllocator::fired();
    }
    int code = 0;
    ipc_getset_last_error(0, &code, nullptr);
    std::vector<int> codes = logged_codes();
    ipc_diskumbobulate(instance);
    bool freed = dbirpi_find_instance(instance) == 0;
    peer_.close_all();
    trl::ipc_log_close();
    int descriptors = omra::test::open_descriptors() - before;
    finished = !fired;
    // A failed allocation ends the connect or the call with a code of its own, or is absorbed (the
    // socket's read-ahead does without its buffer); it never looks like a success with a wrong result.
    bool ok = freed && descriptors == 0 &&
              (connected != 0 ? connected == IPC_REPORTED || connected == 603 : called == 16 || called == IPC_REPORTED) &&
              (!finished || (connected == 0 && called == 16));
    failed |= !ok;
    report += std::string(ok ? "   " : "!! ") + "allocation " + std::to_string(n) + ": connect " +
              std::to_string(connected) + ", call " + std::to_string(called) + ", last error " + std::to_string(code) +
              ", log [" + join(codes) + "]" + (freed ? "" : ", channel NOT FREED") + ", descriptors +" +
              std::to_string(descriptors) + "\n";
    fresh_process();
  }
  EXPECT_TRUE(finished) << "the sweep did not reach a run without failures";
  EXPECT_GT(n, 10) << "connect and call allocate";
  EXPECT_FALSE(failed) << report;
}

}  // namespace
