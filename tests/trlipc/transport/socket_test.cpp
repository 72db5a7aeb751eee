// The socket transport against real sockets on the loopback interface.
#include "transport/socket.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "test_support.h"
#include "transport/errors.h"
#include "transport/log.h"
#include "runtime_fixture.h"

namespace {

using omra::test::count;
using omra::test::open_descriptors;

using omra::test::read_file;

// A plain listening socket on 127.0.0.1 with a port the system picked.
struct Listener {
  int fd = -1;
  int port = 0;
  Listener() {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    // Zero-initialised, so sin_port is 0 and bind lets the system choose a free port; the number
    // actually bound is read back from the descriptor after listen.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    // A backlog lets the tests connect before they accept, since every test calls tp_connect first
    // and accept afterwards.
    listen(fd, 8);
    port = trl::socket_local_port(fd);
  }
  ~Listener() { close(fd); }
  // The "#" prefix asks the transport for a numeric port rather than a service name;
  // OnlyAnAddressConnectsAsOneAndOnlyAPortAsAPort pins down which texts after it count as a port.
  std::string service() const { return "#" + std::to_string(port); }
};

class SocketTest : public omra::test::RuntimeTest {
 protected:
  // The socket transport's operation table; each test calls through it as the message layer does,
  // not through the socket functions directly.
  const trl::TransportOps &ops = trl::socket_transport();
};

// A plain TEST, since parsing an address needs none of the runtime state that RuntimeTest resets.
TEST(ParseDottedAddress, ReadsFourNumbersOrFallsBack) {
  struct Case {
    const char *text;
    int ok;
    const char *address;
  } cases[] = {
      {"127.0.0.1", 1, "127.0.0.1"},     {" \t\r\n10.1.2.3", 1, "10.1.2.3"}, {"255.255.255.255", 1, "255.255.255.255"},
      {"010.002.0.0001", 1, "10.2.0.1"}, {"1.2.3.256", 0, "0.0.0.0"},        {"1.-2.3.4", 0, "0.0.0.0"},
      {"1.2.3", 0, "0.0.0.0"},           {"localhost", 0, "0.0.0.0"},        {"", 0, "0.0.0.0"},
      {".1.2.3", 0, "0.0.0.0"},
      // Four parts of digits and nothing else; anything more is a host name.
      {"1..2.3", 0, "0.0.0.0"},          {"1.2.3.4.5", 0, "0.0.0.0"},        {"1.2.3.4x", 0, "0.0.0.0"},
      {"1.2.3.4 ", 0, "0.0.0.0"},        {"1.2.+3.4", 0, "0.0.0.0"},         {"1.2.3.99999999999999999999", 0, "0.0.0.0"},
      {"127.0.0.1.no-such-host.invalid", 0, "0.0.0.0"}, {"3dprint.lab.example.com", 0, "0.0.0.0"},
  };
  for (const Case &c : cases) {
    uint32_t address = 99;
    EXPECT_EQ(trl::parse_dotted_address(c.text, &address), c.ok) << c.text;
    char dotted[INET_ADDRSTRLEN];
    in_addr a{address};
    inet_ntop(AF_INET, &a, dotted, sizeof dotted);
    EXPECT_STREQ(dotted, c.address) << c.text;
  }
  std::string long_text = "1.2.3.4" + std::string(100, ' ');
  uint32_t address = 0;
  EXPECT_EQ(trl::parse_dotted_address(long_text.c_str(), &address), 0);
}

TEST_F(SocketTest, ConnectSendReceiveAndShutdownWithoutLeaks) {
  Listener listener;
  // Counted after the listener exists, so only descriptors that connect and shutdown leave behind
  // make the final count differ.
  int before = open_descriptors();
  std::string service = listener.service();
  trl::tp_endpoint endpoint = -1;
  // Starts at a value other than 920 to show tp_connect overwrites it whatever it held.
  uint16_t max_length = 32767;
  ASSERT_EQ(ops.tp_connect("127.0.0.1", service.data(), &endpoint, &max_length), 0);
  EXPECT_EQ(max_length, 920);
  int peer = accept(listener.fd, nullptr, nullptr);
  ASSERT_GE(peer, 0);

  unsigned char out[5] = {1, 2, 3, 4, 5};
  ipc_buffer send_buffer{out, 5, 5};
  ASSERT_EQ(ops.tp_send(endpoint, &send_buffer), 0);
  unsigned char got[5] = {};
  // MSG_WAITALL makes the peer's recv return only once all five bytes have arrived.
  ASSERT_EQ(recv(peer, got, 5, MSG_WAITALL), 5);
  EXPECT_EQ(0, memcmp(got, out, 5));

  // Bytes arriving in two pieces are still received exactly.
  std::thread writer([peer] {
    send(peer, "abc", 3, 0);
    usleep(20000);
    send(peer, "defg", 4, 0);
  });
  unsigned char in[7] = {};
  ipc_buffer receive_buffer{in, 7, 7};
  EXPECT_EQ(ops.tp_receive(endpoint, &receive_buffer), 0);
  writer.join();
  EXPECT_EQ(std::string(reinterpret_cast<char *>(in), 7), "abcdefg");

  // Starts at -1 so that a sense finding nothing is seen to leave the flag untouched; only waiting
  // bytes set it to 1.
  int waiting = -1;
  EXPECT_EQ(ops.tp_sense(endpoint, &waiting), 0);
  EXPECT_EQ(waiting, -1);  // nothing waiting: the flag is left alone
  send(peer, "z", 1, 0);
  // Gives the byte time to arrive before the sense looks for it.
  usleep(10000);
  EXPECT_EQ(ops.tp_sense(endpoint, &waiting), 0);
  EXPECT_EQ(waiting, 1);

  EXPECT_EQ(ops.tp_shutdown(endpoint), 0);
  close(peer);
  EXPECT_EQ(open_descriptors(), before);
  EXPECT_FALSE(omra::test::file_exists(trl::ipc_log_name()));  // level 0 and no error: no file
}

TEST_F(SocketTest, BytesReadAheadAreDeliveredInOrderAndSensed) {
  Listener listener;
  std::string service = listener.service();
  trl::tp_endpoint endpoint = -1;
  uint16_t max_length = 0;
  ASSERT_EQ(ops.tp_connect("127.0.0.1", service.data(), &endpoint, &max_length), 0);
  int peer = accept(listener.fd, nullptr, nullptr);
  ASSERT_EQ(send(peer, "headerbody", 10, 0), 10);
  // Lets all ten bytes arrive together, so the six-byte receive can take the remaining four into
  // the transport's own buffer.
  usleep(10000);
  unsigned char head[6] = {}, body[4] = {};
  ipc_buffer first{head, 6, 6}, second{body, 4, 4};
  ASSERT_EQ(ops.tp_receive(endpoint, &first), 0);
  int waiting = 0;
  EXPECT_EQ(ops.tp_sense(endpoint, &waiting), 0);
  EXPECT_EQ(waiting, 1);  // the rest is held by the transport, not by the socket
  ASSERT_EQ(ops.tp_receive(endpoint, &second), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(head), 6) + std::string(reinterpret_cast<char *>(body), 4),
            "headerbody");
  // Nothing of this connection survives into the next one on the same descriptor number.
  ASSERT_EQ(send(peer, "tail", 4, 0), 4);
  usleep(10000);
  unsigned char one = 0;
  ipc_buffer byte{&one, 1, 1};
  // Takes one byte of "tail", leaving three read ahead in the transport when the endpoint is shut
  // down.
  ASSERT_EQ(ops.tp_receive(endpoint, &byte), 0);
  EXPECT_EQ(ops.tp_shutdown(endpoint), 0);
  close(peer);
  // The new connection is expected on the same descriptor number; a waiting flag of 0 after the
  // sense shows the three leftover bytes were dropped at shutdown, not handed to it.
  ASSERT_EQ(ops.tp_connect("127.0.0.1", service.data(), &endpoint, &max_length), 0);
  peer = accept(listener.fd, nullptr, nullptr);
  waiting = 0;
  EXPECT_EQ(ops.tp_sense(endpoint, &waiting), 0);
  EXPECT_EQ(waiting, 0);
  EXPECT_EQ(ops.tp_shutdown(endpoint), 0);
  close(peer);
}

TEST_F(SocketTest, PeerClosingMidReceiveIs619AndSenseSeesTheClose) {
  Listener listener;
  std::string service = listener.service();
  trl::tp_endpoint endpoint = -1;
  uint16_t max_length = 0;
  ASSERT_EQ(ops.tp_connect("127.0.0.1", service.data(), &endpoint, &max_length), 0);
  int peer = accept(listener.fd, nullptr, nullptr);
  // Two bytes and then the close: fewer than the eleven-byte header the receive below asks for.
  send(peer, "ab", 2, 0);
  close(peer);
  int waiting = -1;
  // The sense reports something waiting, both the two bytes and the close.
  EXPECT_EQ(ops.tp_sense(endpoint, &waiting), 0);
  EXPECT_EQ(waiting, 1);
  unsigned char in[11];
  ipc_buffer header{in, 11, 11};
  EXPECT_EQ(ops.tp_receive(endpoint, &header), IPC_REPORTED);
  int code = 0;
  // The code of the last failure comes from tp_error_text, not from the receive's result, which is
  // only IPC_REPORTED.
  ops.tp_error_text(0, &code, nullptr);
  EXPECT_EQ(code, 619);
  // The flag held 1, so reading 0 here shows the sense writes 0 once the close has been consumed,
  // unlike an idle open connection where it is left alone.
  EXPECT_EQ(ops.tp_sense(endpoint, &waiting), 0);
  EXPECT_EQ(waiting, 0);
  std::string log = log_text();
  // Exactly one entry: the failed receive logs, the senses around it do not.
  EXPECT_EQ(count(log, "IPC SOCKET error\n"), 1);
  EXPECT_NE(log.find("\tipcsocerr = (619) Received no data through socket. Most likely the other side has a "
                     "problem.\n\terrno = ("),
            std::string::npos);
  // A send to a peer that went away fails without killing the process with SIGPIPE.
  unsigned char out[920] = {};
  ipc_buffer big{out, 920, 920};
  // The first sends may still fit into the kernel's buffer before the peer's reset is seen, so
  // only a failure within 100 sends is required; getting past the loop at all shows no SIGPIPE
  // ended the process.
  int sends = 0;
  while (sends < 100 && ops.tp_send(endpoint, &big) == 0) ++sends;
  EXPECT_LT(sends, 100);
  EXPECT_EQ(ops.tp_shutdown(endpoint), 0);
}

TEST_F(SocketTest, FailedConnectsReportAndLeakNothing) {
  int port;
  {
    // Closed at the end of this block, so the port is free and nobody listens on it, which gives
    // 604 below.
    Listener closed;  // a port that nobody listens on once this goes
    port = closed.port;
  }
  // Opens the log's stream before the count, so its descriptor belongs to the baseline.
  trl::ipc_log_stream();  // the log's own descriptor is not a leak
  int before = open_descriptors();
  struct Case {
    const char *host;
    std::string service;
    int code;
  } cases[] = {
      {"127.0.0.1", "#" + std::to_string(port), 604},
      {"127.0.0.1", "no-such-service-here", 602},
      {"no-such-host.invalid", "#1", 601},
  };
  for (Case &c : cases) {
    // Seeded with 7 to show a failed connect sets the endpoint to -1.
    trl::tp_endpoint endpoint = 7;
    uint16_t max_length = 0;
    EXPECT_EQ(ops.tp_connect(c.host, c.service.data(), &endpoint, &max_length), IPC_REPORTED);
    EXPECT_EQ(endpoint, -1);
    int code = 0;
    ops.tp_error_text(0, &code, nullptr);
    EXPECT_EQ(code, c.code) << c.service;
  }
  EXPECT_EQ(open_descriptors(), before);
  // One SOCKET error entry for each of the three failed connects.
  EXPECT_EQ(count(log_text(), "IPC SOCKET error\n"), 3);
  EXPECT_NE(log_text().find("\tipcsocerr = (602) Service information not found."), std::string::npos);
}

// A host text that begins like an address but is a name is resolved as a name, and a port text is a
// port only when it is digits and nothing else, 1 to 65535: nothing here reaches the listener but the
// plain port itself.
TEST_F(SocketTest, OnlyAnAddressConnectsAsOneAndOnlyAPortAsAPort) {
  Listener listener;
  const std::string port = std::to_string(listener.port);
  trl::ipc_log_stream();
  int before = open_descriptors();
  struct Case {
    std::string host, service;
    int code;  // 0: connected
  } cases[] = {
      {"127.0.0.1", "#" + port, 0},
      {" 127.0.0.1", "#00" + port, 0},
      {"127.0.0.1.no-such-host.invalid", "#" + port, 601},
      {"127.0.0.1", "#" + std::to_string(listener.port + 65536), 602},
      {"127.0.0.1", "#" + port + "abc", 602},
      {"127.0.0.1", "#" + port + " ", 602},
      {"127.0.0.1", "#+" + port, 602},
      {"127.0.0.1", "# " + port, 602},
      {"127.0.0.1", "#-1", 602},
      {"127.0.0.1", "#0", 602},
      {"127.0.0.1", "#65536", 602},
      {"127.0.0.1", "#99999999999999999999", 602},
      {"127.0.0.1", "#", 602},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.host + " " + c.service);
    trl::tp_endpoint endpoint = 7;
    uint16_t max_length = 0;
    int rc = ops.tp_connect(c.host.c_str(), c.service.data(), &endpoint, &max_length);
    if (c.code == 0) {
      ASSERT_EQ(rc, 0);
      // Each successful connect is accepted and closed, so the backlog does not fill and the
      // descriptor count comes back to its baseline.
      int accepted = accept(listener.fd, nullptr, nullptr);
      EXPECT_GE(accepted, 0);
      close(accepted);
      EXPECT_EQ(ops.tp_shutdown(endpoint), 0);
      continue;
    }
    EXPECT_EQ(rc, IPC_REPORTED);
    EXPECT_EQ(endpoint, -1);
    int code = 0;
    ops.tp_error_text(0, &code, nullptr);
    EXPECT_EQ(code, c.code);
  }
  EXPECT_EQ(open_descriptors(), before);
  // A listener may still ask for any free port.
  trl::socket_set_server_address(htonl(INADDR_LOOPBACK));
  char any[] = "#0";
  trl::tp_endpoint listening = -1;
  uint16_t max_length = 0;
  // "#0" is refused by connect (602) but accepted by listen, which then gets a port the system
  // picked.
  ASSERT_EQ(ops.tp_listen(any, &listening, &max_length), 0);
  EXPECT_GT(trl::socket_local_port(listening), 0);
  EXPECT_EQ(ops.tp_close(listening), 0);
}

TEST_F(SocketTest, FiveCharacterServiceOfAFailedConnectIsUpperCased) {
  struct Case {
    const char *service;
    const char *after;
  } cases[] = {{"inetd", "INETD"}, {"abcde", "ABCDE"}, {"abcdef", "abcdef"}};
  for (const Case &c : cases) {
    // A writable copy, because a failed connect may rewrite the service text in place: five
    // characters are upper-cased, six are left as they were.
    char service[16];
    snprintf(service, sizeof service, "%s", c.service);
    trl::tp_endpoint endpoint;
    uint16_t max_length;
    EXPECT_EQ(ops.tp_connect("127.0.0.1", service, &endpoint, &max_length), IPC_REPORTED);
    EXPECT_STREQ(service, c.after);
  }
}

TEST_F(SocketTest, ServerSideListenAcceptReserveAndClose) {
  trl::socket_set_server_address(htonl(INADDR_LOOPBACK));
  trl::ipc_log_stream();
  int before = open_descriptors();
  char service[] = "#0";
  trl::tp_endpoint listening = -1;
  uint16_t max_length = 0;
  ASSERT_EQ(ops.tp_listen(service, &listening, &max_length), 0);
  EXPECT_EQ(max_length, 920);
  int port = trl::socket_local_port(listening);
  ASSERT_GT(port, 0);

  std::string client_service = "#" + std::to_string(port);
  trl::tp_endpoint client = -1;
  ASSERT_EQ(ops.tp_connect("127.0.0.1", client_service.data(), &client, &max_length), 0);
  trl::tp_endpoint accepted = -1;
  // Accepting on the listening endpoint yields a connected endpoint, which sends the byte the
  // client then receives.
  ASSERT_EQ(ops.tp_accept(listening, &accepted), 0);
  unsigned char byte = 42;
  ipc_buffer one{&byte, 1, 1};
  ASSERT_EQ(ops.tp_send(accepted, &one), 0);
  unsigned char got = 0;
  ipc_buffer in{&got, 1, 1};
  ASSERT_EQ(ops.tp_receive(client, &in), 0);
  EXPECT_EQ(got, 42);
  EXPECT_EQ(ops.tp_shutdown(client), 0);
  EXPECT_EQ(ops.tp_shutdown(accepted), 0);

  char text[12] = {};
  // Each reserved port comes back as decimal text, at least 1100, and a later reservation is
  // higher than an earlier one.
  ASSERT_EQ(ops.tp_reserve_port(text), 0);
  int reserved = atoi(text);
  EXPECT_GE(reserved, 1100);
  char next[12] = {};
  ASSERT_EQ(ops.tp_reserve_port(next), 0);
  EXPECT_GT(atoi(next), reserved);

  char inetd[] = "inetd";
  trl::tp_endpoint super = -1;
  // "inetd" gives endpoint 1 without opening a descriptor: the count matches the baseline after
  // closing only the real listener.
  EXPECT_EQ(ops.tp_listen(inetd, &super, &max_length), 0);
  EXPECT_EQ(super, 1);
  EXPECT_STREQ(inetd, "inetd");  // compared on a copy

  EXPECT_EQ(ops.tp_close(listening), 0);
  EXPECT_EQ(open_descriptors(), before);
  char unknown[] = "no-such-service-here";
  // A service name that cannot be found fails the listen and leaves no descriptor open.
  EXPECT_EQ(ops.tp_listen(unknown, &listening, &max_length), IPC_REPORTED);
  EXPECT_EQ(open_descriptors(), before);
}

}  // namespace

namespace {

// Every connected socket probes a silent peer with keep-alive, so that a host that vanished ends a wait.
TEST_F(SocketTest, ConnectedSocketsProbeASilentPeer) {
  Listener listener;
  std::string service = listener.service();
  trl::tp_endpoint endpoint = -1;
  uint16_t max_length = 0;
  ASSERT_EQ(ops.tp_connect("127.0.0.1", service.data(), &endpoint, &max_length), 0);
  int on = 0, idle = 0;
  socklen_t size = sizeof on;
  // The endpoint is queried as a descriptor: keep-alive must be on, with 60 seconds of idleness
  // before the first probe.
  ASSERT_EQ(getsockopt(endpoint, SOL_SOCKET, SO_KEEPALIVE, &on, &size), 0);
  EXPECT_EQ(on, 1);
  size = sizeof idle;
  ASSERT_EQ(getsockopt(endpoint, IPPROTO_TCP, TCP_KEEPIDLE, &idle, &size), 0);
  EXPECT_EQ(idle, 60);
  EXPECT_EQ(ops.tp_shutdown(endpoint), 0);
}

// The receive deadline is off unless the program opts in through the environment (or the setter).
TEST_F(SocketTest, ReceiveDeadlineIsOffUnlessChosen) {
  struct Case {
    const char *value;
    int deadline;
  } cases[] = {{nullptr, 0}, {"250", 250}, {"0", 0}, {"-5", 0}, {"soon", 0}};
  for (const Case &c : cases) {
    if (c.value) {
      // Each value is set or removed before the runtime state is reset, which rereads the
      // variable; only a positive number turns the deadline on.
      setenv(trl::kReceiveDeadlineVariable, c.value, 1);
    } else {
      unsetenv(trl::kReceiveDeadlineVariable);
    }
    trl::reset_process_state();  // the deadline is read from the environment again
    EXPECT_EQ(trl::socket_receive_deadline_ms(), c.deadline) << (c.value ? c.value : "unset");
  }
  // Removed so that later tests do not inherit it; the setter then overrides the environment.
  unsetenv(trl::kReceiveDeadlineVariable);
  trl::socket_set_receive_deadline_ms(40);
  EXPECT_EQ(trl::socket_receive_deadline_ms(), 40);
}

// The deadline belongs to client connections: a silent server ends the client's receive with 608, while
// a server's accepted connection waits for its client as long as it takes.
TEST_F(SocketTest, ReceiveDeadlineEndsOnlyAClientsWait) {
  Listener listener;
  std::string service = listener.service();
  // Set before connecting, since each link takes its deadline when it is made: the client gets
  // 100, the accepted link 0.
  trl::socket_set_receive_deadline_ms(100);
  trl::tp_endpoint client = -1, accepted = -1;
  uint16_t max_length = 0;
  ASSERT_EQ(ops.tp_connect("127.0.0.1", service.data(), &client, &max_length), 0);
  ASSERT_EQ(ops.tp_accept(listener.fd, &accepted), 0);
  ASSERT_NE(client.link, nullptr);
  ASSERT_NE(accepted.link, nullptr);
  EXPECT_EQ(static_cast<trl::SocketLink *>(client.link)->deadline_ms, 100);
  EXPECT_EQ(static_cast<trl::SocketLink *>(accepted.link)->deadline_ms, 0);

  unsigned char header[11];
  ipc_buffer in{header, 11, 11};
  // The listener's side sends nothing, so the client's receive ends after 100 ms with 608, and the
  // log records errno 110.
  EXPECT_EQ(ops.tp_receive(client, &in), IPC_REPORTED);
  int code = 0;
  trl::socket_error_text(0, &code, nullptr);
  EXPECT_EQ(code, 608);
  EXPECT_EQ(count(log_text(), "\terrno = (110) Connection timed out\n"), 1);
  EXPECT_EQ(ops.tp_shutdown(client), 0);
  EXPECT_EQ(ops.tp_shutdown(accepted), 0);
}

}  // namespace
