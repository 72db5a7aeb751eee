// The pair transport: both ends of a connection in this process, joined by a stream socket pair, so
// that the message layer can be run against a server written in the same program (a test, a fuzz
// target, a benchmark) without a network, a port or a second process.
//
// A client end behaves as a connected socket of the socket transport does: the same send, receive and
// sense, the same codes, log entries and socket events, a maximum network packet length of 920, and
// the read-ahead of its link. A connect names a service text under which a PairServer was registered;
// the server takes the other end of every connection made to that service. A connect to a service
// without a server fails with 604 ("connect refused"), errno ECONNREFUSED.
#pragma once

#include "transport/transport.h"

namespace trl {

// The far side of pair connections.
class PairServer {
 public:
  virtual ~PairServer() = default;
  // A client connected; fd is the server's end of the connection and belongs to the server from now on.
  virtual void accepted(int fd) = 0;
  // The client has just sent bytes on the connection whose server end is fd. A server that runs on the
  // client's thread reads and answers here; one with a thread of its own has nothing to do.
  virtual void sent(int fd) { (void)fd; }
};

// Registers server under service (null removes the registration). The server must outlive the
// connections made to it. Registrations live until reset_process_state.
void pair_serve(const char *service, PairServer *server);

// The pair transport's operation table (client side only: the server side is the PairServer).
const TransportOps &pair_transport();

}  // namespace trl
