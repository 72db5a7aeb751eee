// The transport registry, the pair transport and the fault wrapper.
#include <sys/socket.h>

#include <chrono>
#include <string>

#include "seams_fixture.h"

namespace {

using omra::test::kDeleteRdf;
using omra::test::kFaultProtocol;
using omra::test::kPairProtocol;
using omra::test::kPing;
using omra::test::SeamsTest;

TEST_F(SeamsTest, RegistrySelectsTheTransportOfAProtocol) {
  EXPECT_EQ(trl::transport_find(0), &trl::socket_transport());
  EXPECT_EQ(trl::transport_find(kPairProtocol), &trl::pair_transport());
  EXPECT_EQ(trl::transport_register(3, &trl::pair_transport()), -1) << "3 marks a free channel slot";
  EXPECT_EQ(trl::transport_register(-1, &trl::pair_transport()), -1);
  EXPECT_EQ(trl::transport_find(3), nullptr);

  trl::transport_register(kPairProtocol, nullptr);
  int instance = 5;
  EXPECT_EQ(connect(kPairProtocol, &instance), IPC_REPORTED);
  int code = 0;
  ipc_getset_last_error(0, &code, nullptr);
  EXPECT_EQ(code, 702) << "an unregistered protocol is unknown";
  EXPECT_EQ(instance, -1);
}

TEST_F(SeamsTest, PairConnectionCarriesLoginCallsAndDisconnect) {
  int before = omra::test::open_descriptors();
  int instance = -1;
  ASSERT_EQ(connect(kPairProtocol, &instance), 0);
  EXPECT_EQ(ipc_request(instance, kPing, &instance), 16) << "the peer answers with the request's length";
  std::string text(2000 - 17, 't');  // 11 + 1 + 4 + text + terminator: three packets
  char *name = text.data();
  EXPECT_EQ(ipc_request(instance, kDeleteRdf, &instance, &name), 2000);
  EXPECT_EQ(ipc_disconnect(instance, 1), 0);
  EXPECT_EQ(dbirpi_find_instance(instance), 0);
  peer_.close_all();
  EXPECT_EQ(omra::test::open_descriptors(), before);
  EXPECT_EQ(omra::test::ipc_log_text(), "") << "nothing failed";
}

TEST_F(SeamsTest, PairConnectToAServiceWithoutServerIsRefused) {
  int instance = -1;
  trl::pair_serve("peer", nullptr);
  EXPECT_EQ(connect(kPairProtocol, &instance), 604);
  EXPECT_EQ(omra::test::logged_codes(), std::vector<int>{604});
  EXPECT_EQ(dbirpi_find_instance(instance), 1) << "a failed transport connect keeps its slot";
  ipc_diskumbobulate(instance);
  EXPECT_EQ(dbirpi_find_instance(instance), 0);
}

// The wrapper on a bare connection: what each plan does to two operations of 10 bytes.
struct FaultCase {
  const char *name;
  trl::FaultPlan plan;
  int first;        // result of the first operation (which meets the fault point)
  int second;       // result of the second
  int64_t passed;   // bytes that passed in the plan's direction
  int peer_bytes;   // what reached the peer
  bool ended;       // the peer saw the end of the stream
};

TEST_F(SeamsTest, FaultWrapperFailsCutsOrDelaysAfterNBytes) {
  using P = trl::FaultPlan;
  const FaultCase cases[] = {
      {"fail send once", {P::kFail, P::kSend, 4, false, 0}, IPC_REPORTED, 0, 14, 14, false},
      {"fail send for good", {P::kFail, P::kSend, 4, true, 0}, IPC_REPORTED, IPC_REPORTED, 4, 4, false},
      {"cut send", {P::kCut, P::kSend, 4, false, 0}, IPC_REPORTED, IPC_REPORTED, 4, 4, true},
      {"delay send", {P::kDelay, P::kSend, 4, false, 30}, 0, 0, 20, 20, false},
      {"fail receive once", {P::kFail, P::kReceive, 4, false, 0}, IPC_REPORTED, 0, 14, 0, false},
      {"fail receive for good", {P::kFail, P::kReceive, 4, true, 0}, IPC_REPORTED, IPC_REPORTED, 4, 0, false},
      {"cut receive", {P::kCut, P::kReceive, 4, false, 0}, IPC_REPORTED, IPC_REPORTED, 4, 0, true},
      {"delay receive", {P::kDelay, P::kReceive, 4, true, 30}, 0, 0, 20, 0, false},
      {"nothing", {P::kNone, P::kSend, 0, false, 0}, 0, 0, 20, 20, false},
  };
  const trl::TransportOps &ops = trl::fault_transport();
  for (const FaultCase &c : cases) {
    SCOPED_TRACE(c.name);
    trl::fault_configure(&trl::pair_transport(), c.plan);
    char service[] = "peer";
    trl::tp_endpoint endpoint;
    uint16_t max_length = 0;
    ASSERT_EQ(ops.tp_connect("", service, &endpoint, &max_length), 0);
    EXPECT_EQ(max_length, 920);
    // The peer's end is the last one it accepted; it feeds the client 20 bytes to receive.
    char bytes[20] = "abcdefghijklmnopqrs";
    int server = peer_.last_fd();
    int64_t peer_before = peer_.bytes_received();
    ASSERT_GE(server, 0);
    if (c.plan.direction == P::kReceive) {
      ASSERT_EQ(send(server, bytes, sizeof bytes, 0), 20);
    }

    unsigned char data[10] = {};
    ipc_buffer buffer{data, 10, 0};
    auto start = std::chrono::steady_clock::now();
    bool sending = c.plan.direction == P::kSend;
    int first = sending ? ops.tp_send(endpoint, &buffer) : ops.tp_receive(endpoint, &buffer);
    int second = sending ? ops.tp_send(endpoint, &buffer) : ops.tp_receive(endpoint, &buffer);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, c.second);
    trl::FaultCounts counts = trl::fault_counts();
    EXPECT_EQ(sending ? counts.sent : counts.received, c.passed);
    if (c.plan.action == P::kDelay) {
      EXPECT_GE(ms, c.plan.delay_ms * (c.plan.persistent ? 2 : 1));
    }
    EXPECT_EQ(counts.faults, c.plan.action == P::kNone ? 0 : c.plan.persistent ? 2 : 1);

    EXPECT_EQ(peer_.bytes_received() - peer_before, c.peer_bytes);
    char in[64];
    EXPECT_EQ(recv(server, in, sizeof in, MSG_DONTWAIT), c.ended ? 0 : -1) << "a cut ends the peer's stream";
    EXPECT_EQ(ops.tp_shutdown(endpoint), 0);
    peer_.close_all();
  }
}

}  // namespace

namespace {

// A server that answers every packet with a resend request: the client resends its request as many
// times as it would ask for a packet itself (5), then the receive fails with 706 ("Failed to send
// message after so many retries.") and the call ends.
TEST_F(SeamsTest, ServerThatAsksForResendsWithoutEndEndsTheCall) {
  int instance = -1;
  ASSERT_EQ(connect(kPairProtocol, &instance), 0);
  peer_.behaviour = trl::PeerServer::Behaviour::kResendForever;
  EXPECT_EQ(ipc_request(instance, kPing, &instance), IPC_REPORTED);
  int code = 0;
  const char *text = ipc_getset_last_error(0, &code, nullptr);
  EXPECT_EQ(code, 706);
  EXPECT_STREQ(text, "Failed to send message after so many retries.");
  EXPECT_EQ(peer_.resends_sent(), 6);
  EXPECT_EQ(peer_.packets_received(), 1 + 1 + 5) << "login, request, five resends";
  EXPECT_EQ(omra::test::logged_codes(), (std::vector<int>{706}));
  EXPECT_EQ(dbirpi_find_instance(instance), 1) << "the channel stays open, as after any failed exchange";
}

// With the receive deadline set, a server that sends a reply's header and then nothing ends the call
// with the body code; one that sends nothing at all with the header code.
TEST_F(SeamsTest, SilentServerEndsTheCallAfterTheReceiveDeadline) {
  struct Case {
    trl::PeerServer::Behaviour behaviour;
    int result;
  } cases[] = {{trl::PeerServer::Behaviour::kSilentAfterHeader, 721}, {trl::PeerServer::Behaviour::kRawReply, 720}};
  for (const Case &c : cases) {
    reset_log();
    trl::socket_set_receive_deadline_ms(200);
    int instance = -1;
    peer_.behaviour = trl::PeerServer::Behaviour::kAnswer;
    ASSERT_EQ(connect(kPairProtocol, &instance), 0);
    peer_.behaviour = c.behaviour;
    peer_.raw_reply.clear();
    peer_.keep_open = true;
    EXPECT_EQ(ipc_request(instance, kPing, &instance), c.result);
    std::vector<int> codes = omra::test::logged_codes();
    EXPECT_EQ(codes, (std::vector<int>{608, c.result, c.result, c.result, c.result}));
    EXPECT_NE(omra::test::ipc_log_text().find("Connection timed out"), std::string::npos) << "the log says why";
    ipc_diskumbobulate(instance);
    peer_.close_all();
  }
}

}  // namespace
