// The fault wrapper: a transport over any other transport that fails, cuts or delays a connection once a
// chosen number of bytes has been sent or received on it, once or from then on.
//
// Connections are made by the wrapped transport and everything passes through until the fault point:
// with the plan "after N bytes sent", the send that would carry byte N + 1 first sends the bytes up to
// N, then
//  - fail: fails with 606 (receiving: 608), errno EIO; the connection stays as it was;
//  - cut: shuts the wrapped connection down (its peer sees the end of the stream) and fails with 606,
//    errno EPIPE (receiving: 619, errno ECONNRESET); every later send fails with 606 and every later
//    receive with 619, as on a socket whose peer went away; the channel's close then only releases the
//    link;
//  - delay: waits the plan's delay, then passes the rest.
// A fault that is not persistent fires once per connection; a persistent fail or delay hits every later
// operation in the plan's direction too. Failures are reported through the socket error report, so the
// log holds the entries a socket connection would leave.
#pragma once

#include <cstdint>

#include "transport/transport.h"

namespace trl {

struct FaultPlan {
  enum Action { kNone, kFail, kCut, kDelay };
  enum Direction { kSend, kReceive };
  Action action = kNone;
  Direction direction = kSend;
  int64_t after_bytes = 0;  // how many bytes pass before the fault
  bool persistent = false;  // fail or delay from then on, not only once
  int delay_ms = 0;
};

// What the connections made since the last fault_configure did: bytes that passed in each direction and
// how many operations the fault hit.
struct FaultCounts {
  int64_t sent = 0;
  int64_t received = 0;
  int faults = 0;
};

// Every later connect of the fault transport goes through inner (which must outlive those connections)
// and follows plan; the counts start again at 0.
void fault_configure(const TransportOps *inner, const FaultPlan &plan);
FaultCounts fault_counts();

// The fault wrapper's operation table (client side only).
const TransportOps &fault_transport();

}  // namespace trl
