// The socket transport: TCP over IPv4 with POSIX sockets, filling the transport operation table.
//
// Endpoints are socket descriptors. Every connect, listen and accept sets the maximum network packet
// length to 920. tp_shutdown ends a connection and closes its descriptor (nothing leaks per connection);
// tp_close releases a descriptor that was never shut down (the server's listening socket). Failures are
// written as "IPC SOCKET error" entries and set the socket transport's last-error store (codes 600 to
// 624). Sends never raise SIGPIPE: a peer that went away is an ordinary send failure.
#pragma once

#include <cstdint>

#include "transport/transport.h"

namespace trl {

inline constexpr uint16_t kSocketMaxPacketLength = 920;

// The state of one socket connection: the bytes read ahead of what the message layer asked for.
struct SocketLink : tp_link {
  ~SocketLink() override;
  unsigned char *data = nullptr;  // kReadAhead bytes once the first short receive needed them
  int32_t start = 0;
  int32_t length = 0;
  int deadline_ms = 0;  // the receive deadline of a client connection, taken when it connected; 0 for none
};

// The endpoint of a connected socket, with its link (no link, and so no read-ahead and no deadline, when
// memory ran out). A client connection takes the receive deadline in force; an accepted one has none.
tp_endpoint socket_endpoint(int socket, bool client);

// The receive deadline: how long a receive on a client connection waits for the next bytes before it
// fails with 608 (errno ETIMEDOUT), in milliseconds. Off (0, waiting for ever) unless the program opts
// in by setting the environment variable below to a positive number of milliseconds, or through
// socket_set_receive_deadline_ms; each connection takes the value in force when it connects. Server
// connections (accepted ones) never have one: a server waits as long as its clients are silent.
inline constexpr char kReceiveDeadlineVariable[] = "TRLIPC_RECEIVE_DEADLINE_MS";
int socket_receive_deadline_ms();
void socket_set_receive_deadline_ms(int milliseconds);

// The port of a service text in network order: "#<decimal>" or a name of the services database for
// "tcp". 0, or SOCERR_SERVICE (not reported). A connect needs a port of 1 to 65535 (lowest_port 1), a
// listener may ask for port 0, any free port (lowest_port 0).
int socket_lookup_service(const char *service, uint16_t *port, long lowest_port);

// The IPv4 addresses of a host name, in the resolver's order without repeats, at most capacity of them
// (network byte order); tp_connect uses the first. 0, or the resolver's error code (gai_strerror).
int socket_resolve_host(const char *host, uint32_t *addresses, int capacity, int *count);

// What the last tp_connect of the process got to: the address and port (network byte order) it
// connected to, both 0 when it failed before connecting (a lookup, the socket), and the system's error
// number of that connect (0 when it succeeded). Lets a diagnosis tell a refused connection from one
// that timed out, and name the address that answered.
struct SocketConnectAttempt {
  uint32_t address = 0;
  uint16_t port = 0;
  int error_number = 0;
};
const SocketConnectAttempt &socket_last_connect();

// Reads four dot-separated decimal numbers of 0 to 255 (after leading blanks, tabs, newlines and
// carriage returns), each part nothing but digits and nothing after the fourth, as an address in network
// byte order: 1, or 0 with *address 0 (the text is then a host name).
int parse_dotted_address(const char *text, uint32_t *address);

// Linger off, keep-alive on (probing after a minute of silence), and Nagle's algorithm off (each packet is one send and the exchange is
// stop-and-wait, so coalescing only delays). *max_packet_length becomes 920 whatever happens. 0, or
// SOCERR_TUNE (616) when an option could not be set.
int socket_tune(int socket, uint16_t *max_packet_length);

// The socket error report: 0 and -32766 return as they are; any other code is written as an
// "IPC SOCKET error" entry with errno and its text (the store is set only when the entry is written) and
// IPC_REPORTED is returned.
int socket_report(int code);

// The socket transport's last-error store (the tp_error_text slot).
const char *socket_error_text(int mode, int *code, const char *text);

// Server side: the local address that tp_listen binds and tp_reserve_port tries (network byte order).
// By default tp_listen binds every local address and tp_reserve_port the local host name's address.
void socket_set_server_address(uint32_t address);

// The local port (host order) of a bound socket, or -1.
int socket_local_port(int socket);

}  // namespace trl
