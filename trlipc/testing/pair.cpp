// The pair transport over socketpair(2).
#include "testing/pair.h"

#include "base/process_state.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "transport/errors.h"
#include "transport/log.h"
#include "transport/socket.h"

namespace trl {
namespace {

// Handed back as the connection's maximum packet length on every connect, so the client splits
// messages as it would for a socket connection reporting 920.
constexpr uint16_t kPairMaxPacketLength = 920;

// Registrations in the order made; pair_serve removes an earlier entry for the same service before
// adding, so each service has at most one server.
std::vector<std::pair<std::string, PairServer *>> &registrations() {
  static std::vector<std::pair<std::string, PairServer *>> list;
  return list;
}

// A null service finds nothing; otherwise the first registration whose text equals it exactly.
PairServer *find_server(const char *service) {
  if (!service) return nullptr;
  for (auto &[name, server] : registrations()) {
    if (name == service) return server;
  }
  return nullptr;
}

// A client end: a socket connection's state, and the server to tell about every send.
struct PairLink : SocketLink {
  // server_fd is the server's end of the socket pair, handed to PairServer::sent after each
  // successful send.
  PairLink(PairServer *s, int fd) : server(s), server_fd(fd) {}
  PairServer *server;
  int server_fd;
};

int pair_connect(const char *host, char *service, tp_endpoint *endpoint, uint16_t *max_packet_length) {
  (void)host;
  *endpoint = -1;
  PairServer *server = find_server(service);
  // Logged before the lookup, so a refused connect leaves the same socket event that a socket
  // connection would.
  socket_dump_event(SEV_SOCKET, -1, 0);
  if (!server) {
    errno = ECONNREFUSED;
    return socket_report(SOCERR_CONNECT);
  }
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return socket_report(SOCERR_SOCKET);
  auto *link = tp_link_new<PairLink>(server, fds[1]);
  // The link takes the socket transport's current receive deadline, so receives on it time out as
  // a socket's do.
  if (link) link->deadline_ms = socket_receive_deadline_ms();
  if (!link) {
    ::close(fds[0]);
    ::close(fds[1]);
    errno = ENOMEM;
    return socket_report(SOCERR_SOCKET);
  }
  *max_packet_length = kPairMaxPacketLength;
  socket_dump_event(SEV_CONNECTED, fds[0], 0);
  *endpoint = tp_endpoint(fds[0], link);
  // Called last, once the endpoint is set; on any earlier failure both ends were closed and the
  // server never sees the connection.
  server->accepted(fds[1]);
  return 0;
}

int pair_send(tp_endpoint endpoint, const ipc_buffer *buffer) {
  // The socket transport's own send does the work; dynamic_cast gives null for a link that is not
  // a PairLink, and then no server is told.
  int rc = socket_transport().tp_send(endpoint, buffer);
  if (rc == 0) {
    if (auto *link = dynamic_cast<PairLink *>(endpoint.link)) link->server->sent(link->server_fd);
  }
  return rc;
}

// A copy of the socket table with connect and send replaced and the listening entries cleared, so
// the table serves clients only.
TransportOps make_ops() {
  TransportOps ops = socket_transport();
  ops.tp_connect = pair_connect;
  ops.tp_send = pair_send;
  ops.tp_listen = nullptr;
  ops.tp_shutdown_listener = nullptr;
  ops.tp_accept = nullptr;
  ops.tp_close_listener = nullptr;
  ops.tp_reserve_port = nullptr;
  return ops;
}

const TransportOps kPairOps = make_ops();

}  // namespace

// Replaces an earlier registration of the same service; a null server only removes it.
void pair_serve(const char *service, PairServer *server) {
  auto &list = registrations();
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->first == service) {
      list.erase(it);
      break;
    }
  }
  if (server) list.emplace_back(service, server);
}

const TransportOps &pair_transport() { return kPairOps; }

namespace {
// Resetting process state drops every registration.
const ProcessStatePiece kPairPiece("pair transport's services", [] { registrations().clear(); });
}  // namespace

}  // namespace trl
