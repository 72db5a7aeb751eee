// The socket transport over POSIX sockets.
#include "transport/socket.h"

#include "base/process_state.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pack/memory.h"
#include "transport/errors.h"
#include "transport/log.h"

namespace trl {
namespace {

constexpr char kProtocolName[] = "tcp";
constexpr int kFirstReservedPort = 1100;
constexpr int kLastReservedPort = 32768;
constexpr int kSuperServerEndpoint = 1;  // the standard handle a super-server passes

ErrorStore g_socket_store(kSocketErrors);

// Read-ahead. A packet is received as its 11-byte header and then its body, and the acknowledgments of
// the stop-and-wait exchange are 12 bytes: reading each piece with its own receive call doubles the
// system calls of every packet. A receive of less than kReadAhead bytes therefore asks the socket for
// up to kReadAhead bytes and keeps the rest for the next receive on the same connection. Nothing
// changes on the wire, and the socket events read as before ("Trying to get" / "Got" per piece). The
// bytes belong to the connection: its link holds them and its shutdown or close releases them.
constexpr int kReadAhead = 4096;

// How long a receive waits for the next bytes, in milliseconds; 0 waits for ever.
int g_receive_deadline_ms = -1;  // -1: not yet read from the environment

int g_listening_socket = -1;
int g_next_reserved_port = kFirstReservedPort;
int g_accepted_count = 0;
bool g_server_address_set = false;
uint32_t g_server_address = 0;
SocketConnectAttempt g_last_connect;

// The decimal value of a text made wholly of digits, no more than limit: false for an empty text, any
// other character (a sign, a blank, trailing text) or a larger value.
bool digits_value(const char *text, long limit, long *value) {
  if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
  long v = 0;
  for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
    v = v * 10 + (*text - '0');
    if (v > limit) return false;
  }
  if (*text != '\0') return false;
  *value = v;
  return true;
}

// "INETD" in any case, exactly five characters.
bool is_inetd(const char *service) {
  if (!service || std::strlen(service) != 5) return false;
  char upper[6];
  for (int i = 0; i < 5; ++i) upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(service[i])));
  upper[5] = '\0';
  return std::strcmp(upper, "INETD") == 0;
}

}  // namespace

// A number is only digits and a port: anything else after the # (a sign, trailing text, a larger
// number) is as unknown as a name the services database lacks, never a port cut to 16 bits. Its event
// carries socket -1 on both sides, like every event before a socket is in play.
int socket_lookup_service(const char *service, uint16_t *port, long lowest_port) {
  socket_dump_event(SEV_SERVICE, -1, 0, service, kProtocolName);
  if (!service) return SOCERR_SERVICE;
  if (service[0] == '#') {
    long number = 0;
    if (!digits_value(service + 1, 65535, &number) || number < lowest_port) return SOCERR_SERVICE;
    *port = htons(static_cast<uint16_t>(number));
    return 0;
  }
  servent entry{};
  servent *found = nullptr;
  char scratch[1024];
  if (getservbyname_r(service, kProtocolName, &entry, scratch, sizeof scratch, &found) != 0 || !found) {
    return SOCERR_SERVICE;
  }
  *port = static_cast<uint16_t>(found->s_port);
  return 0;
}

int socket_resolve_host(const char *host, uint32_t *addresses, int capacity, int *count) {
  *count = 0;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo *list = nullptr;
  int rc = getaddrinfo(host, nullptr, &hints, &list);
  if (rc != 0) return rc;
  for (const addrinfo *entry = list; entry && *count < capacity; entry = entry->ai_next) {
    uint32_t address = reinterpret_cast<const sockaddr_in *>(entry->ai_addr)->sin_addr.s_addr;
    bool seen = false;
    for (int i = 0; i < *count && !seen; ++i) seen = addresses[i] == address;
    if (!seen) addresses[(*count)++] = address;
  }
  freeaddrinfo(list);
  return *count > 0 ? 0 : EAI_NONAME;
}

namespace {

// The first IPv4 address of a host name, or 0 with false.
bool resolve_host(const char *host, uint32_t *address) {
  int count = 0;
  return socket_resolve_host(host, address, 1, &count) == 0 && count > 0;
}

sockaddr_in make_address(uint32_t address, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = address;
  a.sin_port = port;
  return a;
}

int new_socket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }

// How long keep-alive lets a silent connection idle before probing it, the gap between probes, and how
// many unanswered probes end it: a host that vanished ends a wait after about two minutes instead of
// the system's default of more than two hours.
constexpr int kKeepAliveIdleSeconds = 60;
constexpr int kKeepAliveIntervalSeconds = 10;
constexpr int kKeepAliveProbes = 6;

int tp_connect(const char *host, char *service, tp_endpoint *endpoint, uint16_t *max_packet_length) {
  *endpoint = -1;
  g_last_connect = {};
  int s = -1;
  int code = 0;
  uint32_t address = 0;
  uint16_t port = 0;
  socket_dump_event(SEV_HOST, -1, 0, host ? host : "");
  if (!parse_dotted_address(host ? host : "", &address) && !(host && resolve_host(host, &address))) {
    code = SOCERR_HOST;
  } else if (socket_lookup_service(service, &port, 1) != 0) {
    code = SOCERR_SERVICE;
  } else {
    socket_dump_event(SEV_SOCKET, -1, 0);
    s = new_socket();
    if (s < 0) {
      code = SOCERR_SOCKET;
    } else if (socket_tune(s, max_packet_length) != 0) {
      code = SOCERR_TUNE;
    } else {
      socket_dump_event(SEV_CONNECT, s, 0);
      sockaddr_in a = make_address(address, port);
      int rc;
      do {
        rc = ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
      } while (rc != 0 && errno == EINTR);
      if (rc != 0) code = SOCERR_CONNECT;
      g_last_connect = {address, port, rc != 0 ? errno : 0};
    }
  }
  if (code == 0) {
    socket_dump_event(SEV_CONNECTED, s, 0);
    *endpoint = socket_endpoint(s, true);
    return 0;
  }
  int result = socket_report(code);
  // A five-character service text is left upper-cased, as callers of the Windows build saw it.
  if (service && std::strlen(service) == 5) {
    for (int i = 0; i < 5; ++i) service[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(service[i])));
  }
  // A socket of a failed connect is never handed out, so it is released here whatever the service.
  if (s >= 0) {
    ::shutdown(s, SHUT_RDWR);
    ::close(s);
  }
  return result;
}

int tp_shutdown(tp_endpoint endpoint) {
  socket_dump_event(SEV_SHUTDOWN, endpoint, 0);
  // A connection the peer already reset is as shut down as it gets; only an endpoint that is no
  // connected socket at all is a failure, and its descriptor is then left alone.
  if (::shutdown(endpoint, SHUT_RDWR) != 0 && errno != ENOTCONN) return socket_report(SOCERR_SHUTDOWN);
  tp_link_release(endpoint.link);
  ::close(endpoint);
  return 0;
}

int tp_send(tp_endpoint endpoint, const ipc_buffer *buffer) {
  int32_t length = buffer ? buffer->length : 0;
  socket_dump_event(SEV_SENDING, endpoint, length);
  const unsigned char *p = buffer ? buffer->data : nullptr;
  int32_t left = length;
  if (left > 0 && !p) return socket_report(SOCERR_SEND);
  // One send carries a whole packet on a blocking socket; the loop only resumes after a signal.
  do {
    ssize_t n = ::send(endpoint, p, static_cast<size_t>(left), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return socket_report(SOCERR_SEND);
    }
    if (n == 0 && left > 0) return socket_report(SOCERR_SHORT_SEND);
    p += n;
    left -= static_cast<int32_t>(n);
  } while (left > 0);
  return 0;
}

// Waits until the socket has bytes to read or the connection's receive deadline has passed. 0, or -1
// after the report (its result in *result) when the deadline passed or the wait failed.
int await_bytes(tp_endpoint endpoint, int *result) {
  auto *link = static_cast<SocketLink *>(endpoint.link);
  int deadline = link ? link->deadline_ms : 0;
  if (deadline <= 0) return 0;
  pollfd p{endpoint, POLLIN, 0};
  for (;;) {
    int n = ::poll(&p, 1, deadline);
    if (n > 0) return 0;
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ETIMEDOUT;  // the log's errno line says why the receive ended
    *result = socket_report(SOCERR_RECEIVE);
    return -1;
  }
}

// One receive call of at most n bytes into p, with the would-block and signal rules. The count, or -1
// after the report (its result in *result).
ssize_t receive_some(tp_endpoint endpoint, unsigned char *p, int32_t n, int *result) {
  for (;;) {
    if (await_bytes(endpoint, result) != 0) return -1;
    ssize_t got = ::recv(endpoint, p, static_cast<size_t>(n), 0);
    if (got > 0) return got;
    if (got == 0) {
      *result = socket_report(SOCERR_PEER_CLOSED);
      return -1;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      socket_dump_event(SEV_WOULD_BLOCK, endpoint, 0);
      int flags = fcntl(endpoint, F_GETFL);
      if (flags < 0 || fcntl(endpoint, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        *result = socket_report(SOCERR_BLOCK);
        return -1;
      }
      continue;
    }
    *result = socket_report(SOCERR_RECEIVE);
    return -1;
  }
}

int tp_receive(tp_endpoint endpoint, ipc_buffer *buffer) {
  int32_t left = buffer ? buffer->length : 0;
  if (left <= 0) return 0;
  unsigned char *p = buffer->data;
  auto *ahead = static_cast<SocketLink *>(endpoint.link);
  while (left > 0) {
    socket_dump_event(SEV_TRYING, endpoint, left);
    int result = 0;
    int32_t n;
    if (ahead && ahead->length == 0 && left < kReadAhead &&
        (ahead->data || (ahead->data = static_cast<unsigned char *>(raw_allocate(kReadAhead))))) {
      ssize_t got = receive_some(endpoint, ahead->data, kReadAhead, &result);
      if (got < 0) return result;
      ahead->start = 0;
      ahead->length = static_cast<int32_t>(got);
    }
    if (ahead && ahead->length > 0) {
      n = left < ahead->length ? left : ahead->length;
      std::memcpy(p, ahead->data + ahead->start, static_cast<size_t>(n));
      ahead->start += n;
      ahead->length -= n;
    } else {
      ssize_t got = receive_some(endpoint, p, left, &result);
      if (got < 0) return result;
      n = static_cast<int32_t>(got);
    }
    socket_dump_event(SEV_GOT, endpoint, n);
    p += n;
    left -= n;
  }
  return 0;
}

int tp_sense(tp_endpoint endpoint, int32_t *data_waiting) {
  errno = 0;
  socket_dump_event(SEV_SENSE, endpoint, 0);
  if (auto *ahead = static_cast<SocketLink *>(endpoint.link); ahead && ahead->length > 0) {
    *data_waiting = 1;
    return 0;
  }
  unsigned char byte;
  ssize_t n = ::recv(endpoint, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  if (n == 1) {
    *data_waiting = 1;
    return 0;
  }
  if (n == 0) {
    int pending = 0;
    socklen_t size = sizeof pending;
    if (getsockopt(endpoint, SOL_SOCKET, SO_ERROR, &pending, &size) == 0 && pending != 0) {
      errno = pending;
      return socket_report(SOCERR_SENSE);
    }
    *data_waiting = 0;
    return 0;
  }
  if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
  return socket_report(SOCERR_SENSE);
}

int tp_listen(char *service, tp_endpoint *endpoint, uint16_t *max_packet_length) {
  if (is_inetd(service)) {
    socket_dump_event(SEV_CONNECTED, kSuperServerEndpoint, 0);
    *endpoint = kSuperServerEndpoint;
    *max_packet_length = kSocketMaxPacketLength;
    return 0;
  }
  socket_dump_event(SEV_LISTEN_SOCKET, -1, 0);
  int s = new_socket();
  if (s < 0) return socket_report(SOCERR_LISTEN_SOCKET);
  int code = 0;
  uint16_t port = 0;
  if (socket_tune(s, max_packet_length) != 0) {
    code = SOCERR_TUNE;
  } else if (socket_lookup_service(service, &port, 0) != 0) {
    code = SOCERR_SERVICE;
  } else {
    socket_dump_event(SEV_BIND, s, ntohs(port));
    int one = 1;
    // A per-session port of an earlier session may still linger in TIME_WAIT.
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = make_address(g_server_address_set ? g_server_address : htonl(INADDR_ANY), port);
    if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
      code = SOCERR_BIND;
    } else {
      socket_dump_event(SEV_LISTEN, s, ntohs(port));
      if (::listen(s, INT_MAX) != 0) code = SOCERR_LISTEN;
    }
  }
  if (code != 0) {
    int result = socket_report(code);
    ::close(s);
    return result;
  }
  g_listening_socket = s;
  *endpoint = s;
  return 0;
}

int tp_accept(tp_endpoint listening, tp_endpoint *endpoint) {
  int s = kSuperServerEndpoint;
  if (listening != kSuperServerEndpoint) {
    socket_dump_event(SEV_ACCEPTING, listening, 0);
    do {
      s = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    } while (s < 0 && errno == EINTR);
    if (s < 0) return socket_report(SOCERR_ACCEPT);
  }
  uint16_t discarded = 0;
  if (socket_tune(s, &discarded) != 0) {
    int result = socket_report(SOCERR_TUNE);
    if (s != kSuperServerEndpoint) ::close(s);
    return result;
  }
  socket_dump_event(SEV_CONNECTED, s, 0);
  *endpoint = s == kSuperServerEndpoint ? tp_endpoint(s) : socket_endpoint(s, false);
  if (g_accepted_count++ >= 100) {
    g_next_reserved_port = kFirstReservedPort;
    g_accepted_count = 0;
  }
  return 0;
}

int tp_close(tp_endpoint endpoint) {
  socket_dump_event(SEV_CLOSE, endpoint, 0);
  tp_link_release(endpoint.link);
  int rc = ::close(endpoint);
  if (rc != 0) return socket_report(rc);
  if (endpoint == g_listening_socket) g_listening_socket = -1;
  return 0;
}

int tp_reserve_port(char *text) {
  uint32_t address = g_server_address;
  if (!g_server_address_set) {
    char host[64] = {};
    if (gethostname(host, sizeof host - 1) != 0 || !resolve_host(host, &address)) return -1;
  }
  int port = g_next_reserved_port;
  int rc = -1;
  for (; port <= kLastReservedPort; ++port) {
    int s = new_socket();
    if (s < 0) return -1;
    socket_dump_event(SEV_BIND, s, port);
    sockaddr_in a = make_address(address, htons(static_cast<uint16_t>(port)));
    rc = ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 ? 0 : -1;
    tp_close(s);
    if (rc == 0) break;
  }
  if (port > kLastReservedPort) port = kLastReservedPort;
  g_next_reserved_port = port + 1;
  std::snprintf(text, 12, "%d", port);
  return rc;
}

int tp_enable_async(tp_endpoint, tp_async_handler) { return 0; }
int tp_disable_async(tp_endpoint) { return 0; }

const TransportOps kSocketOps = {
    tp_connect, tp_shutdown, tp_send,   tp_receive,      tp_sense,        tp_listen,
    tp_shutdown, tp_accept,  tp_close,  tp_close,        tp_reserve_port, tp_enable_async,
    tp_disable_async, {nullptr, nullptr, nullptr}, socket_error_text,
};

}  // namespace

const TransportOps &socket_transport() { return kSocketOps; }

SocketLink::~SocketLink() { raw_release(data); }

tp_endpoint socket_endpoint(int socket, bool client) {
  auto *link = tp_link_new<SocketLink>();
  if (link && client) link->deadline_ms = socket_receive_deadline_ms();
  return tp_endpoint(socket, link);
}

int socket_receive_deadline_ms() {
  if (g_receive_deadline_ms < 0) {
    const char *text = std::getenv(kReceiveDeadlineVariable);
    long value = text ? std::strtol(text, nullptr, 10) : 0;
    g_receive_deadline_ms = value > 0 && value <= INT_MAX ? static_cast<int>(value) : 0;
  }
  return g_receive_deadline_ms;
}

void socket_set_receive_deadline_ms(int milliseconds) { g_receive_deadline_ms = milliseconds > 0 ? milliseconds : 0; }

int parse_dotted_address(const char *text, uint32_t *address) {
  *address = 0;
  if (!text) return 0;
  while (*text == ' ' || *text == '\n' || *text == '\t' || *text == '\r') ++text;
  if (!std::isdigit(static_cast<unsigned char>(*text)) || std::strlen(text) >= 100) return 0;
  // Exactly four parts, each wholly digits: "127.0.0.1.example.com" and "3dprint.lab.example.com" are
  // host names to resolve, not 127.0.0.1 and 3.0.0.0.
  char copy[100];
  std::snprintf(copy, sizeof copy, "%s", text);
  char *parts[4] = {copy, nullptr, nullptr, nullptr};
  for (int i = 1; i < 4; ++i) {
    char *dot = std::strchr(parts[i - 1], '.');
    if (!dot) return 0;
    *dot = '\0';
    parts[i] = dot + 1;
  }
  uint32_t host_order = 0;
  for (char *part : parts) {
    long value = 0;
    if (!digits_value(part, 255, &value)) return 0;
    host_order = (host_order << 8) | static_cast<uint32_t>(value);
  }
  *address = htonl(host_order);
  return 1;
}

int socket_tune(int socket, uint16_t *max_packet_length) {
  linger off{0, 0};
  int one = 1;
  int code = 0;
  if (setsockopt(socket, SOL_SOCKET, SO_LINGER, &off, sizeof off) != 0 ||
      setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one) != 0 ||
      setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0) {
    code = SOCERR_TUNE;
  }
  if (code == 0) {
    // The timing of the probes is a refinement: a system that refuses it keeps its own.
    setsockopt(socket, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepAliveIdleSeconds, sizeof kKeepAliveIdleSeconds);
    setsockopt(socket, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepAliveIntervalSeconds, sizeof kKeepAliveIntervalSeconds);
    setsockopt(socket, IPPROTO_TCP, TCP_KEEPCNT, &kKeepAliveProbes, sizeof kKeepAliveProbes);
  }
  *max_packet_length = kSocketMaxPacketLength;
  return code;
}

int socket_report(int code) { return report_transport_error(kSocketErrorEntry, &g_socket_store, code); }

const char *socket_error_text(int mode, int *code, const char *text) { return g_socket_store.get_set(mode, code, text); }

const SocketConnectAttempt &socket_last_connect() { return g_last_connect; }

void socket_set_server_address(uint32_t address) {
  g_server_address = address;
  g_server_address_set = true;
}

int socket_local_port(int socket) {
  sockaddr_in a{};
  socklen_t size = sizeof a;
  if (getsockname(socket, reinterpret_cast<sockaddr *>(&a), &size) != 0) return -1;
  return ntohs(a.sin_port);
}

namespace {
// The server-side state (listening socket, next reserved port 1100, accepted-connection count), the
// receive deadline (read from the environment again) and the store.
const ProcessStatePiece kSocketPiece("socket transport", [] {
  g_receive_deadline_ms = -1;
  g_socket_store.reset();
  g_listening_socket = -1;
  g_next_reserved_port = kFirstReservedPort;
  g_accepted_count = 0;
  g_server_address_set = false;
  g_server_address = 0;
  g_last_connect = {};
});
}  // namespace

}  // namespace trl
