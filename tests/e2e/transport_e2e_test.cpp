// The runtime against a real zentrixd process: login, reconnect, remote calls, long messages, resends,
// faults of the server, error entries and debug dumps.
#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "groups/groups.h"
#include "pack/descriptors.h"
#include "pack/memory.h"
#include "test_support.h"
#include "transport/channel.h"
#include "transport/errors.h"
#include "transport/log.h"
#include "transport/socket.h"
#include "trlipc.h"
#include "log_helpers.h"
#include "zentrixd_process.h"
#include "runtime_fixture.h"

namespace {

using omra::test::count;
using omra::test::open_descriptors;

using omra::test::read_file;
using omra::test::ZentrixdProcess;

// Message numbers sent as ipc_request's function argument; the same numbers show up as "message N"
// in the server's log, e.g. kDeleteRdf as message 36.
constexpr int kPing = 22;
constexpr int kInitEngine = 20;
constexpr int kGetServerError = 27;
constexpr int kDeleteRdf = 36;
constexpr char kPassword[] = "s3cr3t-pw";

// Each field is written with snprintf, so a value longer than its fixed array is cut short but
// still ends in a terminator; path is always "/dict".
rpi_login_record login_record(const char *service, const char *user, const char *password) {
  rpi_login_record r{};
  std::snprintf(r.service, sizeof r.service, "%s", service);
  std::snprintf(r.user, sizeof r.user, "%s", user);
  std::snprintf(r.password, sizeof r.password, "%s", password);
  std::snprintf(r.path, sizeof r.path, "%s", "/dict");
  return r;
}

// Passing 0 as the first argument to ipc_getset_last_error only reads the stored code;
// RefusedLoginsAndThePassThroughOf701 passes 1 to set it. A null text comes back as "(none)", so
// it is never mixed up with an empty message.
int last_error(std::string *text = nullptr) {
  int code = 0;
  const char *t = ipc_getset_last_error(0, &code, nullptr);
  if (text) *text = t ? t : "(none)";
  return code;
}

class E2E : public omra::test::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    // With a zero delay, reconnect attempts follow one another at once, so the 47 failed attempts
    // in ReconnectThatFindsNobodyGivesUpAfter47Attempts don't stall the suite.
    trl::ipc_set_reconnect_delay_ms(0);
  }

  // Connects to server as trl/alice with kPassword.
  int connect(const ZentrixdProcess &server, int *instance, int debug_level = 0, const char *password = kPassword) {
    rpi_login_record login = login_record("trl", "alice", password);
    std::string service = server.service();
    char *message = nullptr;
    // The server's login reply text comes back through message; it is copied into server_message_
    // before being passed to memory_null_no_len, so tests can check it even when the connect
    // fails.
    int rc = ipc_connect("127.0.0.1", service.data(), &login, 2, 0, debug_level,
                         const_cast<rpi_group *>(trl::trlrpi_group()), instance, &message);
    server_message_ = message ? message : "";
    memory_null_no_len(&message);
    return rc;
  }

  static std::string log_text() {
    // Flushing first lets read_file see entries still held in the stream's buffer; with no stream
    // open, the file is read as it stands.
    if (FILE *log = trl::ipc_log_stream()) std::fflush(log);
    return read_file(trl::ipc_log_name());
  }

  std::string server_message_;
};

// The account is service:user:password, matching what connect() sends.
std::vector<std::string> account_options() { return {"--account", std::string("trl:alice:") + kPassword}; }

TEST_F(E2E, LoginPingStopAndDisconnectWithReuseOfTheInstance) {
  ZentrixdProcess server(account_options());
  ASSERT_GT(server.port(), 0);
  int instance = -1;
  ASSERT_EQ(connect(server, &instance), 0);
  // The first connect takes instance 0. After the disconnect, the next connect gets 0 again and
  // the one after it 1, while connection_id keeps counting up across connects to the same server:
  // 1, then 2 and 3.
  EXPECT_EQ(instance, 0);
  EXPECT_EQ(server_message_, "Welcome to the simulated Zentrix server, alice.");
  EXPECT_EQ(dbirpi_find_instance(instance), 1);
  EXPECT_EQ(ipc_request(instance, kPing, &instance), 0);
  {
    trl::ipc_channel *c = nullptr;
    ASSERT_EQ(trl::ipc_find_channel(instance, &c), 0);
    EXPECT_EQ(c->max_packet_length, 920);
    EXPECT_EQ(c->connection_id, 1);
    // message_counter holds the number the next message will use: login used 1 and ping 2, so it
    // reads 3.
    EXPECT_EQ(c->message_counter, 3);  // login 1, ping 2
  }
  EXPECT_EQ(ipc_disconnect(instance, 1), 0);
  EXPECT_EQ(dbirpi_find_instance(instance), 0);
  EXPECT_EQ(ipc_request(instance, kPing, &instance), IPC_REPORTED);
  EXPECT_EQ(last_error(), 704);

  int again = -1;
  ASSERT_EQ(connect(server, &again), 0);
  EXPECT_EQ(again, instance);
  int second = -1;
  ASSERT_EQ(connect(server, &second), 0);
  EXPECT_EQ(second, 1);
  trl::ipc_channel *a = nullptr, *b = nullptr;
  ASSERT_EQ(trl::ipc_find_channel(again, &a), 0);
  ASSERT_EQ(trl::ipc_find_channel(second, &b), 0);
  EXPECT_EQ(a->connection_id, 2);
  EXPECT_EQ(b->connection_id, 3);
  EXPECT_EQ(ipc_request(second, kPing, &second), 0);
  EXPECT_EQ(ipc_disconnect(again, 1), 0);
  EXPECT_EQ(ipc_disconnect(second, 1), 0);
  // An instance that was never handed out (-1, 7) gives 703; one that was handed out and has since
  // closed gives 704.
  EXPECT_EQ(ipc_diskumbobulate(-1), 703);
  EXPECT_EQ(ipc_diskumbobulate(second), 704);
  EXPECT_EQ(ipc_request(7, kPing, &second), IPC_REPORTED);
  EXPECT_EQ(last_error(), 703);
  EXPECT_EQ(server.stop(), 0);
}

TEST_F(E2E, LevelZeroWritesNothingAndNoDescriptorLeaks) {
  ZentrixdProcess server(account_options());
  // Measured before the loop, so five connect, ping and disconnect rounds must leave the count
  // exactly where it started, and debug level 0 must not create the log file.
  int before = open_descriptors();
  for (int i = 0; i < 5; ++i) {
    int instance = -1;
    ASSERT_EQ(connect(server, &instance), 0);
    ASSERT_EQ(ipc_request(instance, kPing, &instance), 0);
    ASSERT_EQ(ipc_disconnect(instance, 1), 0);
  }
  EXPECT_EQ(open_descriptors(), before);
  EXPECT_FALSE(omra::test::file_exists(trl::ipc_log_name()));
}

// The server goes away under an open channel: the disconnect stub's stop exchange fails, and the
// instance value it gives up no longer names a channel that holds a socket and a slot.
TEST_F(E2E, ADisconnectWhoseStopFailsClosesTheChannelItGivesUp) {
  ZentrixdProcess server(account_options());
  ASSERT_GT(server.port(), 0);
  trl::ipc_log_stream();  // the log's own descriptor is not a leak
  int before = open_descriptors();
  rpi_connect_info info{};
  std::snprintf(info.server, sizeof info.server, "127.0.0.1");
  std::snprintf(info.port, sizeof info.port, "%s", server.service().c_str());
  std::snprintf(info.service, sizeof info.service, "trl");
  std::snprintf(info.user, sizeof info.user, "alice");
  std::snprintf(info.password, sizeof info.password, "%s", kPassword);
  int instance = -1;
  char *message = nullptr;
  ASSERT_EQ(trlrpi_connect(&info, &instance, &message), 0);
  memory_null_no_len(&message);
  // The single extra descriptor is the connection's socket.
  EXPECT_EQ(open_descriptors(), before + 1);
  const int opened = instance;

  EXPECT_EQ(server.stop(), 0);  // the dispatcher ends its sessions and waits for them
  // The stop exchange fails because the server has gone, yet instance is still set to -1 and the
  // slot and socket are released, as the next three checks show.
  EXPECT_NE(trlrpi_disconnect(&instance), 0);
  EXPECT_EQ(instance, -1);
  EXPECT_EQ(dbirpi_find_instance(opened), 0) << "the slot is free";
  EXPECT_EQ(open_descriptors(), before) << "the socket is closed";
  int again = -1;
  EXPECT_EQ(dbirpi_disconnect(&again), IPC_REPORTED) << "-1 names no channel";
  EXPECT_EQ(again, -1);
}

TEST_F(E2E, RemoteCallsWithInAndOutArguments) {
  // The server is started with a preset error of code 42 and text "abc", which kGetServerError
  // returns through its two out arguments.
  ZentrixdProcess server({"--server-error", "42:abc"});
  int instance = -1;
  ASSERT_EQ(connect(server, &instance), 0);
  int32_t debug = 1, seltest = 0, bad = -1;
  EXPECT_EQ(ipc_request(instance, kInitEngine, &instance, &debug, &seltest), 0);
  // A debug value of -1 makes the call return 1 instead of 0, so a nonzero answer from the server
  // reaches the caller as the result.
  EXPECT_EQ(ipc_request(instance, kInitEngine, &instance, &bad, &seltest), 1);
  int32_t code = 0;
  char *text = nullptr;
  EXPECT_EQ(ipc_request(instance, kGetServerError, &instance, &code, &text), 0);
  EXPECT_EQ(code, 42);
  EXPECT_STREQ(text, "abc");
  memory_null_no_len(&text);
  EXPECT_EQ(ipc_disconnect(instance, 1), 0);
}

TEST_F(E2E, LongRequestTravelsInThreePacketsWithTwoAcknowledgments) {
  ZentrixdProcess server({"--log"});
  int instance = -1;
  ASSERT_EQ(connect(server, &instance, 1), 0);
  // 11 header + 1 async flag + 4 instance + 1983 characters and the terminator = 2000 bytes.
  std::string name(1983, 'n');
  char *text = name.data();
  // kDeleteRdf returns the length of the name it received, which shows the whole name arrived
  // intact.
  EXPECT_EQ(ipc_request(instance, kDeleteRdf, &instance, &text), 1983);
  // The exact-fit and one-byte-over cases.
  std::string fits(920 - 17, 'f');
  text = fits.data();
  EXPECT_EQ(ipc_request(instance, kDeleteRdf, &instance, &text), 903);
  std::string over(920 - 16, 'o');
  text = over.data();
  EXPECT_EQ(ipc_request(instance, kDeleteRdf, &instance, &text), 904);
  EXPECT_EQ(ipc_disconnect(instance, 1), 0);
  server.stop();
  const std::string &log = server.log();
  // Packets are numbered downward, ending at 0. Each packet after the first carries its own
  // 11-byte header: 2000 + 2×11 = 2022 = 920+920+182, and 921 + 11 = 932 = 920+12.
  EXPECT_EQ(count(log, "recv group 2 message 36 sequence 2 packet 2 length 920 "), 1) << log;
  EXPECT_EQ(count(log, "recv group 2 message 36 sequence 2 packet 1 length 920 "), 1);
  EXPECT_EQ(count(log, "recv group 2 message 36 sequence 2 packet 0 length 182 "), 1);
  EXPECT_EQ(count(log, "recv group 2 message 36 sequence 3 packet 0 length 920 "), 1);
  EXPECT_EQ(count(log, "recv group 2 message 36 sequence 4 packet 1 length 920 "), 1);
  EXPECT_EQ(count(log, "recv group 2 message 36 sequence 4 packet 0 length 12 "), 1);
  // One acknowledgment for each packet after the first of a request: 2 for the three-packet
  // request, 0 for the exact fit and 1 for the two-packet one, 3 in all.
  EXPECT_EQ(count(log, "send group 2 message 2 "), 3);
  std::string client = log_text();
  EXPECT_EQ(count(client, "Sending a part of packet.\n"), 3);
  // Every socket ID line written at debug level 1 belongs to a socket event dump, so the two
  // counts match.
  EXPECT_EQ(count(client, "\t\t\tSocket ID #("), count(client, "Socket Event (ipcdmpso)"));
}

TEST_F(E2E, MultiPacketReplyIsAcknowledgedAndJoined) {
  ZentrixdProcess server({"--scenario", "reply-size=3000", "--log"});
  int instance = -1;
  ASSERT_EQ(connect(server, &instance), 0);
  int32_t code = -1;
  char *text = nullptr;
  EXPECT_EQ(ipc_request(instance, kGetServerError, &instance, &code, &text), 0);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::strlen(text), 2980u);
  EXPECT_EQ(code, 0);
  memory_null_no_len(&text);
  // Acknowledgments take the numbers after the request's: 3, 4, 5; the next request 6.
  trl::ipc_channel *c = nullptr;
  ASSERT_EQ(trl::ipc_find_channel(instance, &c), 0);
  EXPECT_EQ(c->message_counter, 6);
  EXPECT_EQ(ipc_request(instance, kPing, &instance), 0);
  EXPECT_EQ(ipc_disconnect(instance, 1), 0);
  server.stop();
  EXPECT_EQ(count(server.log(), "recv group 2 message 2 sequence 3 "), 1) << server.log();
  EXPECT_EQ(count(server.log(), "recv group 2 message 2 sequence 5 "), 1);
  EXPECT_EQ(count(server.log(), "recv group 2 message 22 sequence 6 "), 1);
}

TEST_F(E2E, ReconnectToTheNamedPortAndDigitsWithoutHashAreIgnored) {
  {
    // With reconnect on, the client logs in, is sent to another port and connects again, which
    // gives two "Connection attained" entries. The first lookup uses the named service, and the
    // second a '#' port text that differs from it.
    ZentrixdProcess server({"--reconnect", "on", "--log"});
    int instance = -1;
    ASSERT_EQ(connect(server, &instance, 1), 0);
    EXPECT_EQ(ipc_request(instance, kPing, &instance), 0);
    EXPECT_EQ(ipc_disconnect(instance, 1), 0);
    std::string log = log_text();
    EXPECT_EQ(count(log, "Connection attained.\n"), 2);
    EXPECT_EQ(count(log, "Attempting to disconnect from the server.\n"), 2);
    const std::string asking = "Asking for information about the service '";
    size_t first = log.find(asking);
    ASSERT_NE(first, std::string::npos);
    size_t second = log.find(asking, first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(log.substr(first + asking.size(), server.service().size() + 1), server.service() + "'");
    EXPECT_EQ(log[second + asking.size()], '#');
    EXPECT_NE(log.substr(second + asking.size(), server.service().size() + 1), server.service() + "'");
  }
  {
    // A reconnect text of bare digits with no '#' does not start a second connection, so exactly
    // one more "Connection attained" appears.
    ZentrixdProcess server({"--scenario", "reconnect-text=5001"});
    int before = count(log_text(), "Connection attained.\n");
    int instance = -1;
    ASSERT_EQ(connect(server, &instance, 1), 0);
    EXPECT_EQ(ipc_request(instance, kPing, &instance), 0);
    EXPECT_EQ(ipc_disconnect(instance, 1), 0);
    EXPECT_EQ(count(log_text(), "Connection attained.\n"), before + 1);
  }
}

TEST_F(E2E, ReconnectThatFindsNobodyGivesUpAfter47Attempts) {
  // A reconnect text naming a port nobody listens on.
  int closed_port;
  {
    // The probe's port is closed once the probe is destroyed at the end of this block, so the
    // reconnect text points at a port with no listener.
    ZentrixdProcess probe;
    closed_port = probe.port();
  }
  ZentrixdProcess server({"--scenario", "reconnect-text=#" + std::to_string(closed_port)});
  int instance = -1;
  EXPECT_EQ(connect(server, &instance), IPC_REPORTED);
  EXPECT_EQ(last_error(), 719);
  std::string log = log_text();
  // Each of the 47 attempts logs a socket error 604. After that the connect fails with 719 and
  // slot 0 stays free.
  EXPECT_EQ(count(log, "\tipcsocerr = (604) "), 47);
  EXPECT_EQ(dbirpi_find_instance(0), 0);
}

TEST_F(E2E, RefusedLoginsAndThePassThroughOf701) {
  ZentrixdProcess server(account_options());
  int instance = -1;
  // A wrong password returns 1203 and the server's refusal text as the message. The stored last
  // error is 1203 with an empty text.
  EXPECT_EQ(connect(server, &instance, 0, "wrong"), 1203);
  EXPECT_EQ(server_message_, "Login refused: wrong password for user alice.");
  std::string text;
  EXPECT_EQ(last_error(&text), 1203);
  EXPECT_EQ(text, "");
  EXPECT_EQ(dbirpi_find_instance(instance), 0);
  EXPECT_EQ(ipc_diskumbobulate(instance), 704);

  ZentrixdProcess stopped({"--scenario", "refuse-login=701"});
  int code = 705;
  // The last error is set to 705 beforehand, so the checks below show that a refusal with 701 is
  // returned unchanged, leaves the stored code alone and adds nothing to the log.
  ipc_getset_last_error(1, &code, nullptr);
  std::string before = log_text();
  EXPECT_EQ(connect(stopped, &instance), 701);
  EXPECT_EQ(last_error(), 705);
  EXPECT_EQ(log_text(), before);
}

TEST_F(E2E, ResendRequestedByTheServerBeforeThisSideAsked) {
  ZentrixdProcess server({"--scenario", "resend-first"});
  int instance = -1;
  ASSERT_EQ(connect(server, &instance), 0);
  EXPECT_EQ(ipc_request(instance, kPing, &instance), 0);
  EXPECT_EQ(ipc_request(instance, kPing, &instance), 0);
  EXPECT_EQ(ipc_disconnect(instance, 1), 0);
}

// One server fault: the zentrixd scenario that causes it, the message number to send, the result
// ipc_request should return, and the last error it should leave.
struct FaultCase {
  const char *scenario;
  int message;
  int result;
  int last_error;
};

class ServerFaults : public E2E, public testing::WithParamInterface<FaultCase> {};

TEST_P(ServerFaults, EndTheCallWithTheirCode) {
  const FaultCase &f = GetParam();
  ZentrixdProcess server({"--scenario", f.scenario});
  int instance = -1;
  ASSERT_EQ(connect(server, &instance), 0);
  int32_t code = 0;
  char *text = nullptr;
  std::string long_name(3000, 'n');
  char *name = long_name.data();
  int rc = f.message == kPing        ? ipc_request(instance, kPing, &instance)
           : f.message == kDeleteRdf ? ipc_request(instance, kDeleteRdf, &instance, &name)
                                     : ipc_request(instance, kGetServerError, &instance, &code, &text);
  EXPECT_EQ(rc, f.result);
  EXPECT_EQ(last_error(), f.last_error);
  EXPECT_EQ(text, nullptr);  // out arguments untouched
  // The channel is closed here whatever the call returned, since some faults leave it open.
  ipc_diskumbobulate(instance);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ServerFaults,
                         testing::Values(FaultCase{"bad-header-then-resend", kPing, IPC_REPORTED, 708},
                                         FaultCase{"out-of-sequence", kGetServerError, IPC_REPORTED, 709},
                                         FaultCase{"wrong-group", kPing, IPC_REPORTED, 710},
                                         FaultCase{"garbage-headers", kPing, IPC_REPORTED, 706},
                                         FaultCase{"wrong-ack", kDeleteRdf, IPC_REPORTED, 705},
                                         FaultCase{"close-in-header", kPing, 720, 720},
                                         FaultCase{"close-in-body", kGetServerError, 721, 721}),
                         [](const testing::TestParamInfo<FaultCase> &param) {
                           std::string name = param.param.scenario;
                           // gtest test names may hold only letters, digits and underscores, so
                           // each '-' in the scenario becomes '_'.
                           for (char &c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

TEST_F(E2E, LostHeaderLeavesOneSocketEntryAndFourIpcEntries) {
  ZentrixdProcess server({"--scenario", "close-in-header"});
  int instance = -1;
  ASSERT_EQ(connect(server, &instance), 0);
  EXPECT_EQ(ipc_request(instance, kPing, &instance), 720);
  std::string log = log_text();
  EXPECT_EQ(count(log, "IPC SOCKET error\n"), 1);
  EXPECT_EQ(count(log, "\tipcsocerr = (619) "), 1);
  // One socket-level entry with code 619 sits under four IPC-level entries with code 720, all from
  // a single lost header.
  EXPECT_EQ(count(log, "IPC  error\n"), 4);
  EXPECT_EQ(count(log, "        ipcerr = (720) Cannot receive packet header.\n"), 4);
  // The channel stays open after a failed receive.
  EXPECT_EQ(dbirpi_find_instance(instance), 1);
  EXPECT_EQ(ipc_diskumbobulate(instance), 0);
}

TEST_F(E2E, StopMessageWhileAwaitingAReplyIsFatalOnce) {
  ZentrixdProcess server({"--scenario", "stop-instead"});
  int instance = -1;
  ASSERT_EQ(connect(server, &instance), 0);
  // A stop message that arrives instead of the reply closes the instance, so the next request
  // meets a closed channel and gets 704 rather than another 714.
  EXPECT_EQ(ipc_request(instance, kPing, &instance), IPC_REPORTED);
  EXPECT_EQ(last_error(), 714);
  EXPECT_EQ(dbirpi_find_instance(instance), 0);
  EXPECT_EQ(ipc_request(instance, kPing, &instance), IPC_REPORTED);
  EXPECT_EQ(last_error(), 704);
  const std::string fatal =
      "The server unexpectedly shut down.\n\nSee the client ipc log file or the server ntrx log file for more "
      "information.\n\n";
  EXPECT_EQ(read_file("pardex.log"), fatal);
  ZentrixdProcess again({"--scenario", "stop-instead"});
  ASSERT_EQ(connect(again, &instance), 0);
  EXPECT_EQ(ipc_request(instance, kPing, &instance), IPC_REPORTED);
  EXPECT_EQ(last_error(), 714);
  // The second 714 is still logged, which makes two log entries, but pardex.log keeps its single
  // copy of the text.
  EXPECT_EQ(read_file("pardex.log"), fatal);  // written once per process
  EXPECT_EQ(count(log_text(), "ipcerr = (714)"), 2);
}

TEST_F(E2E, UnknownRequestFromTheServerIsAnsweredAndTheReplyStillArrives) {
  ZentrixdProcess server({"--scenario", "request-first", "--log"});
  int instance = -1;
  ASSERT_EQ(connect(server, &instance), 0);
  // The server first sends a request this side doesn't know. That request gets an answer and one
  // 20501 log entry, then the ping's own reply is read and the call still returns 0, with no last
  // error left behind.
  EXPECT_EQ(ipc_request(instance, kPing, &instance), 0);
  EXPECT_EQ(ipc_request(instance, kPing, &instance), 0);
  EXPECT_EQ(ipc_disconnect(instance, 1), 0);
  EXPECT_EQ(count(log_text(), "        ipcerr = (20501) Trelio Zentrix received an unknown request message from the "
                              "client.\n"),
            1);
  EXPECT_EQ(last_error(), 0);
  server.stop();
  // The answer to the unknown request is the client's message 200, using sequence 3 between the
  // two pings.
  EXPECT_EQ(count(server.log(), "recv group 2 message 200 sequence 3 packet 0 length 15 "), 1) << server.log();
}

}  // namespace

namespace {

// What changes between runs: times, ports, descriptors, host names, and the zero bytes that the dump
// of a text prints with it.
std::string masked_dump(const std::string &log) {
  // Numbers after each listed prefix are masked as well, so that service, socket, address and
  // protocol values don't differ from run to run.
  std::string text = omra::test::mask_times(log);
  for (const char *prefix : {"service '#", "Socket ID #(", "(127.0.0.1,", "Other side's Protocol ID : "}) {
    text = omra::test::mask_numbers_after(text, prefix);
  }
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line with no newline is taken up to the final character, so it is kept whole rather
    // than dropped.
    if (end == std::string::npos) end = text.size() - 1;
    std::string line = text.substr(start, end - start + 1);
    // rfind with position 0 is a starts-with test: lines beginning with the host or peer name
    // prefix are left out.
    if (line.rfind("\t\t\tHost Name (", 0) != 0 && line.rfind("\t\t\tPeer Name (", 0) != 0) out += line;
    start = end + 1;
  }
  std::string visible;
  // Zero bytes become "<NUL>" so the dump can be compared with the expected text file and printed
  // in a failure message.
  for (char c : out) visible += c == '\0' ? std::string("<NUL>") : std::string(1, c);
  return visible;
}

TEST_F(E2E, DebugDumpsOfALoginAndAPing) {
  ZentrixdProcess server(account_options());
  int instance = -1;
  ASSERT_EQ(connect(server, &instance, 1), 0);
  EXPECT_EQ(ipc_request(instance, kPing, &instance), 0);
  EXPECT_EQ(ipc_disconnect(instance, 1), 0);
  std::string log = log_text();
  // The password travels in the login record but never reaches the log, masked or not.
  EXPECT_EQ(log.find(kPassword), std::string::npos);
  // The password field is dumped as asterisks in place of its characters.
  EXPECT_NE(log.find("Element #2 (    50)  CH : ********\n"), std::string::npos);
  std::string expected = read_file(EXPECTED_DIR "/login_ping_dump.txt");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(masked_dump(log), expected);
  // On a mismatch, the masked dump is written to login_ping_dump.actual so it can be compared with
  // the expected file or copied over it.
  if (masked_dump(log) != expected) {
    std::FILE *f = std::fopen("login_ping_dump.actual", "w");
    std::fputs(masked_dump(log).c_str(), f);
    std::fclose(f);
  }
}

}  // namespace

namespace {

// A TCP client of the server that says nothing.
int silent_client(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // When socket() fails, fd is -1 and is returned as is; when connect() fails, the socket is
  // closed and -1 returned.
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Whether the server closed the client's connection within ms milliseconds.
bool closed_within(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  char byte = 0;
  // True only if the socket turns readable within ms and recv then gets end of file or an error;
  // any data read, or a timeout, counts as still open.
  return poll(&p, 1, ms) == 1 && recv(fd, &byte, 1, 0) <= 0;
}

// The log files in the current folder.
std::vector<std::string> log_files() {
  std::vector<std::string> names;
  if (DIR *dir = opendir(".")) {
    while (dirent *entry = readdir(dir)) {
      std::string name = entry->d_name;
      // size() > 4 leaves out a file named just ".log". Names come in readdir order.
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".log") == 0) names.push_back(name);
    }
    closedir(dir);
  }
  return names;
}

}  // namespace

TEST_F(E2E, SilentClientsAreLetGoAndCappedAndLeaveNoLogFiles) {
  // The account comes from a file only its owner reads, not from the command line.
  std::ofstream(".accounts") << "trl:alice:" << kPassword << "\n";
  // The account file is written and closed by the temporary ofstream before chmod narrows it to
  // the owner.
  ASSERT_EQ(chmod(".accounts", 0600), 0);
  // A 1-second login time-out and a cap of three connections: the three silent clients fill the
  // cap and the fourth is over it.
  ZentrixdProcess server({"--accounts", ".accounts", "--login-timeout", "1", "--max-connections", "3"});
  ASSERT_GT(server.port(), 0);
  int silent[3];
  for (int &fd : silent) {
    fd = silent_client(server.port());
    ASSERT_GE(fd, 0);
  }
  // A fourth client is over the cap: it is let go at once rather than left waiting.
  int extra = silent_client(server.port());
  ASSERT_GE(extra, 0);
  EXPECT_TRUE(closed_within(extra, 3000));
  // 200 ms is well inside the 1-second login time-out, so the first silent client must still be
  // open.
  EXPECT_FALSE(closed_within(silent[0], 200)) << "a client is given time to log in";
  // The silent ones are let go once the login time-out has passed.
  for (int fd : silent) EXPECT_TRUE(closed_within(fd, 10000));
  for (int fd : {silent[0], silent[1], silent[2], extra}) close(fd);

  // Their places are free again: a client that logs in is served.
  int instance = -1;
  ASSERT_EQ(connect(server, &instance), 0);
  EXPECT_EQ(ipc_request(instance, kPing, &instance), 0);
  EXPECT_EQ(ipc_disconnect(instance, 1), 0);
  EXPECT_EQ(server.stop(), 0);
  EXPECT_EQ(log_files(), std::vector<std::string>{}) << "a client let go is no error of the server's";

  // Clients that break off in the middle of a header: their sessions' entries go to the server's one log.
  // (A server of its own, whose cap cannot count sessions of the part above that are still ending.)
  ZentrixdProcess logged({"--accounts", ".accounts"});
  ASSERT_GT(logged.port(), 0);
  for (int i = 0; i < 3; ++i) {
    int fd = silent_client(logged.port());
    ASSERT_GE(fd, 0);
    // Five bytes, short of the 11-byte header, then a close, so the session fails partway through
    // a header.
    ASSERT_EQ(send(fd, "\0\2\0\0\0", 5, MSG_NOSIGNAL), 5);
    close(fd);
  }
  // The pid is narrowed to a signed 16-bit value before formatting, so for large pids the name
  // carries the wrapped, possibly negative number.
  std::string server_log = "ipc" + std::to_string(static_cast<int16_t>(logged.pid())) + ".log";
  // The sessions write as they notice; wait for them, up to 20 s.
  for (int waited = 0; waited < 400 && count(read_file(server_log), "IPC SOCKET error") < 3; ++waited) usleep(50000);
  EXPECT_EQ(logged.stop(), 0);
  EXPECT_EQ(log_files(), std::vector<std::string>{server_log});
  EXPECT_EQ(count(read_file(server_log), "IPC SOCKET error"), 3) << read_file(server_log);
}
