// The fault wrapper.
#include "testing/fault.h"

#include "base/process_state.h"

#include <cerrno>
#include <ctime>

#include "transport/errors.h"
#include "transport/socket.h"

namespace trl {
namespace {

const TransportOps *g_inner = nullptr;
FaultPlan g_plan;
FaultCounts g_counts;
const ProcessStatePiece kFaultPiece("fault transport's plan", [] {
  g_inner = nullptr;
  g_plan = FaultPlan{};
  g_counts = FaultCounts{};
});

// A wrapped connection: the inner endpoint, the plan it was made with and how far it got.
struct FaultLink : tp_link {
  FaultLink(const TransportOps *o, tp_endpoint e, const FaultPlan &p) : ops(o), inner(e), plan(p) {}
  // The inner connection's state, unless its transport already released it.
  ~FaultLink() override { tp_link_release(inner.link); }
  const TransportOps *ops;
  tp_endpoint inner;
  FaultPlan plan;
  int64_t sent = 0;
  int64_t received = 0;
  bool fired = false;
  bool cut = false;
};

void sleep_ms(int milliseconds) {
  if (milliseconds <= 0) return;
  timespec t{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

FaultLink *link_of(tp_endpoint endpoint) { return static_cast<FaultLink *>(endpoint.link); }

// Whether an operation of n bytes in direction, with done bytes already passed, meets the fault; *first
// is how many of its bytes pass before it.
bool meets_fault(const FaultLink &l, FaultPlan::Direction direction, int64_t done, int32_t n, int32_t *first) {
  const FaultPlan &p = l.plan;
  if (p.action == FaultPlan::kNone || p.direction != direction) return false;
  if (l.fired && !p.persistent) return false;
  if (!l.fired && done + n <= p.after_bytes) return false;
  int64_t before = p.after_bytes - done;
  *first = before <= 0 ? 0 : static_cast<int32_t>(before < n ? before : n);
  return true;
}

// Ends the wrapped connection for good, as a peer that went away would.
void cut(FaultLink *l) {
  if (l->cut) return;
  if (l->ops->tp_shutdown(l->inner) == 0) l->inner.link = nullptr;
  l->cut = true;
}

int fault_connect(const char *host, char *service, tp_endpoint *endpoint, uint16_t *max_packet_length) {
  *endpoint = -1;
  if (!g_inner) {
    errno = ECONNREFUSED;
    return socket_report(SOCERR_CONNECT);
  }
  tp_endpoint inner;
  int rc = g_inner->tp_connect(host, service, &inner, max_packet_length);
  if (rc != 0) return rc;
  auto *link = tp_link_new<FaultLink>(g_inner, inner, g_plan);
  if (!link) {
    g_inner->tp_shutdown(inner);
    errno = ENOMEM;
    return socket_report(SOCERR_SOCKET);
  }
  *endpoint = tp_endpoint(inner.handle, link);
  return 0;
}

int fault_release(tp_endpoint endpoint, bool close) {
  FaultLink *l = link_of(endpoint);
  if (!l) return 0;
  int rc = 0;
  if (!l->cut) rc = close ? l->ops->tp_close(l->inner) : l->ops->tp_shutdown(l->inner);
  if (rc == 0) {
    l->inner.link = nullptr;  // released by the inner transport
    tp_link_release(l);
  }
  return rc;
}

int fault_shutdown(tp_endpoint endpoint) { return fault_release(endpoint, false); }
int fault_close(tp_endpoint endpoint) { return fault_release(endpoint, true); }

// How a fault shows in each direction: the counters it moves and the codes it reports.
struct Way {
  int64_t FaultLink::*done;
  int64_t FaultCounts::*total;
  int cut_code;  // after a cut: as on a socket whose peer went away
  int cut_errno;
  int fail_code;
};
const Way kSendWay{&FaultLink::sent, &FaultCounts::sent, SOCERR_SEND, EPIPE, SOCERR_SEND};
const Way kReceiveWay{&FaultLink::received, &FaultCounts::received, SOCERR_PEER_CLOSED, ECONNRESET, SOCERR_RECEIVE};

// One send or receive through the plan: the bytes before the fault point pass, then the fault acts.
int through_plan(FaultLink *l, FaultPlan::Direction direction, ipc_buffer *buffer) {
  const Way &way = direction == FaultPlan::kSend ? kSendWay : kReceiveWay;
  if (l->cut) {
    errno = way.cut_errno;
    return socket_report(way.cut_code);
  }
  auto pass = [&](ipc_buffer *part) {
    int rc = direction == FaultPlan::kSend ? l->ops->tp_send(l->inner, part) : l->ops->tp_receive(l->inner, part);
    if (rc == 0 && part) {
      l->*way.done += part->length;
      g_counts.*way.total += part->length;
    }
    return rc;
  };
  int32_t n = buffer ? buffer->length : 0;
  int32_t first = 0;
  if (!meets_fault(*l, direction, l->*way.done, n, &first)) return pass(buffer);
  if (first > 0) {
    ipc_buffer part{buffer->data, first, 0};
    if (int rc = pass(&part); rc != 0) return rc;
  }
  l->fired = true;
  ++g_counts.faults;
  switch (l->plan.action) {
    case FaultPlan::kDelay: {
      sleep_ms(l->plan.delay_ms);
      ipc_buffer rest{buffer->data + first, n - first, 0};
      return pass(&rest);
    }
    case FaultPlan::kCut:
      cut(l);
      errno = way.cut_errno;
      return socket_report(way.cut_code);
    default:
      errno = EIO;
      return socket_report(way.fail_code);
  }
}

int fault_send(tp_endpoint endpoint, const ipc_buffer *buffer) {
  // The wrapper only ever hands out parts of buffer to the inner send, which does not write to them.
  return through_plan(link_of(endpoint), FaultPlan::kSend, const_cast<ipc_buffer *>(buffer));
}

int fault_receive(tp_endpoint endpoint, ipc_buffer *buffer) {
  if (!buffer || buffer->length <= 0) return 0;
  return through_plan(link_of(endpoint), FaultPlan::kReceive, buffer);
}

int fault_sense(tp_endpoint endpoint, int32_t *data_waiting) {
  FaultLink *l = link_of(endpoint);
  if (l->cut) {
    *data_waiting = 0;
    return 0;
  }
  return l->ops->tp_sense ? l->ops->tp_sense(l->inner, data_waiting) : 0;
}

int fault_enable_async(tp_endpoint endpoint, tp_async_handler handler) {
  FaultLink *l = link_of(endpoint);
  return l->ops->tp_enable_async && !l->cut ? l->ops->tp_enable_async(l->inner, handler) : 0;
}

int fault_disable_async(tp_endpoint endpoint) {
  FaultLink *l = link_of(endpoint);
  return l->ops->tp_disable_async && !l->cut ? l->ops->tp_disable_async(l->inner) : 0;
}

// Connect failures come from the wrapped transport, so its store answers.
const char *fault_error_text(int mode, int *code, const char *text) {
  const TransportOps *inner = g_inner ? g_inner : &socket_transport();
  return inner->tp_error_text ? inner->tp_error_text(mode, code, text) : nullptr;
}

const TransportOps kFaultOps = {
    fault_connect,  fault_shutdown, fault_send, fault_receive, fault_sense, nullptr,
    nullptr,        nullptr,        fault_close, nullptr,      nullptr,     fault_enable_async,
    fault_disable_async, {nullptr, nullptr, nullptr}, fault_error_text,
};

}  // namespace

void fault_configure(const TransportOps *inner, const FaultPlan &plan) {
  g_inner = inner;
  g_plan = plan;
  g_counts = FaultCounts{};
}

FaultCounts fault_counts() { return g_counts; }

const TransportOps &fault_transport() { return kFaultOps; }

}  // namespace trl
