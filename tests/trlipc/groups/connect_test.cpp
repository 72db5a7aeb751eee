// The connect stubs: login records, the pipe transport with zentrixd as a child, and the version check
// against a real server; the steps of a connect one at a time.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "groups/groups.h"
#include "test_support.h"
#include "transport/channel.h"
#include "transport/connect_steps.h"
#include "transport/log.h"
#include "transport/pipe.h"
#include "trlipc.h"
#include "zentrixd_process.h"
#include "runtime_fixture.h"

using namespace trl;
using omra::test::read_file;
using omra::test::ZentrixdProcess;

namespace {

// Zeroes the whole record, then fills the fields with bounded copies. Everything not named, such
// as password, selectors and debug levels, stays zero.
rpi_connect_info request(const char *server, const std::string &port) {
  rpi_connect_info info;
  std::memset(&info, 0, sizeof info);
  strx_cpy(info.server, server, sizeof info.server);
  strx_cpy(info.port, port.c_str(), sizeof info.port);
  strx_cpy(info.service, "TEST", sizeof info.service);
  strx_cpy(info.user, "tester", sizeof info.user);
  return info;
}

// Reads the last error with the get flag 0; code starts at 0 so that value is what comes back if
// the call leaves it untouched.
int last_error() {
  int code = 0;
  ipc_getset_last_error(0, &code, nullptr);
  return code;
}

class ConnectTest : public omra::test::RuntimeTest {};

}  // namespace

// A 50-character user is cut to 49 plus a terminating zero. The flags trace as 0x10005 & 0xFFFF =
// 5 for the server level, plus 128 because the dispatcher level is nonzero, giving 133.
TEST_F(ConnectTest, TrlrpiLoginFieldsHoldAtMost49Characters) {
  rpi_connect_info info = request("", "");
  std::memset(info.user, 'u', 50);
  info.user[50] = '\0';
  std::strcpy(info.password, "pw");
  std::memcpy(info.variables, "A=1", 4);
  // A second slot at offset 50, after the first slot's zero. Comparing all 500 bytes shows the
  // block is copied whole, not only up to the first zero.
  std::memcpy(info.variables + 50, "B=2", 4);
  info.ipc_server_debug_level = 0x10005;
  info.dispatcher_debug_level = 1;
  rpi_login_record login;
  build_trlrpi_login(info, &login);
  EXPECT_EQ(std::string(login.user, strnlen(login.user, 50)), std::string(49, 'u'));
  EXPECT_EQ(login.user[49], '\0');
  EXPECT_STREQ(login.service, "TEST");
  EXPECT_STREQ(login.password, "pw");
  EXPECT_EQ(login.flags, 5 + 128) << "the low 16 bits of the server debug level, 128 for the dispatcher";
  EXPECT_EQ(std::memcmp(login.variables, info.variables, 500), 0);
}

// The dbirpi record keeps all 50 user characters with no terminating zero. It strips trailing
// blanks and tabs from the password, and its path, as the last field, keeps only 49.
TEST_F(ConnectTest, DbirpiLoginFieldsKeep50CharactersWithoutTrailingBlanks) {
  rpi_connect_info info = request("", "");
  std::memset(info.user, 'u', 50);
  std::memset(info.path, 'p', 50);
  std::strcpy(info.password, "pw   \t");
  std::memset(info.variables, 'x', sizeof info.variables);
  info.variables[0] = '\0';  // an empty first slot: the whole block goes out as zeros
  rpi_login_record login;
  build_dbirpi_login(info, &login);
  EXPECT_EQ(std::string(login.user, 50), std::string(50, 'u'));
  EXPECT_STREQ(login.password, "pw") << "trailing blanks and tabs removed";
  EXPECT_EQ(std::string(login.path, 50), std::string(49, 'p') + '\0') << "the last field keeps 49";
  // The 'x' bytes after the empty first slot must not survive; every byte is zero.
  for (char c : login.variables) ASSERT_EQ(c, '\0');
}

// Selector 3 picks the pipe transport, with an empty server and the executable's path in the port
// field. The connect message is freed with memory_null_no_len. After disconnect the instance is no
// longer found.
TEST_F(ConnectTest, PipeSelectorStartsZentrixdAsAChildAndCompletesCalls) {
  rpi_connect_info info = request("", ZENTRIXD_PATH);
  info.protocol_selector = 3;
  int instance = -1;
  char *message = nullptr;
  ASSERT_EQ(trlrpi_connect(&info, &instance, &message), 0) << trlrpi_get_last_error(&instance, nullptr);
  EXPECT_NE(message, nullptr);
  memory_null_no_len(&message);
  EXPECT_EQ(trlrpi_ping(&instance), 0);
  int32_t debug = 0, seltest = 0;
  EXPECT_EQ(trlrpi_init_engine(&instance, &debug, &seltest), 0);
  EXPECT_EQ(trlrpi_disconnect(&instance), 0);
  EXPECT_EQ(dbirpi_find_instance(instance), 0);
}

// "localhost" is refused with 1104, a pipe-family code. The instance stays -1 and no message is
// allocated. Any text starting with '$' is accepted.
TEST_F(ConnectTest, PipeServerTextMustBeEmptyOrBeginWithDollar) {
  rpi_connect_info info = request("localhost", ZENTRIXD_PATH);
  info.protocol_selector = 3;
  int instance = -1;
  char *message = nullptr;
  EXPECT_EQ(trlrpi_connect(&info, &instance, &message), 1104);
  EXPECT_EQ(last_error(), 1104);
  EXPECT_EQ(instance, -1) << "no instance value of a closed channel is handed out";
  EXPECT_EQ(message, nullptr);

  info = request("$anything", ZENTRIXD_PATH);
  info.protocol_selector = 3;
  ASSERT_EQ(trlrpi_connect(&info, &instance, &message), 0);
  memory_null_no_len(&message);
  EXPECT_EQ(trlrpi_disconnect(&instance), 0);
}

// Client debug level 1 makes the channel log its packets into log_text(), which is checked below.
TEST_F(ConnectTest, A32767ByteMessageCrossesAPipeChannelAsOnePacket) {
  rpi_connect_info info = request("", ZENTRIXD_PATH);
  info.protocol_selector = 3;
  info.ipc_client_debug_level = 1;
  int instance = -1;
  char *message = nullptr;
  ASSERT_EQ(trlrpi_connect(&info, &instance, &message), 0);
  memory_null_no_len(&message);
  // header 11, async flag 1, instance 4, then the text and its zero
  std::string name(32767 - 16 - 1, 'n');
  const char *text = name.c_str();
  // zentrixd answers with the number of characters that arrived.
  EXPECT_EQ(trlrpi_delete_rdf(&instance, &text), static_cast<int>(name.size()));
  EXPECT_EQ(trlrpi_disconnect(&instance), 0);
  std::string log = log_text();
  // The log must show one packet of length 32767 and no split into parts.
  EXPECT_NE(log.find("Packet length     : 32767\n"), std::string::npos);
  EXPECT_EQ(log.find("Sending a part of packet."), std::string::npos) << "no message was split";
}

// Each row pairs a server version and level with a client version and level and gives the expected
// result code 0..3. The out array must carry the server version text back exactly, trailing blanks
// included.
TEST_F(ConnectTest, ValidateVersionsGivesEachResultAgainstZentrixd) {
  struct {
    const char *server_version;
    const char *server_level;
    const char *client_version;
    int32_t client_level;
    int expected;
  } cases[] = {
      {"5.1-AC 001", "1", "2.0.1", 1, 0},
      {"5.1-AC 001", "1", "2.0.1", 2, 1},
      {"5.1-AC 001", "1", "1.5", 1, 2},
      {"5.1-AA 001", "1", "2.1", 1, 3},
      {"5.3-AA    ", "1", "2.1", 1, 0},  // the four blanks travel with the text
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.client_version) + " against " + c.server_version);
    // A separate server for each row, started with that row's version and level.
    ZentrixdProcess server({"--server-version", c.server_version, "--server-level", c.server_level});
    ASSERT_GT(server.port(), 0);
    rpi_connect_info info = request("127.0.0.1", server.service());
    int instance = -1;
    char *message = nullptr;
    ASSERT_EQ(trlrpi_connect(&info, &instance, &message), 0);
    memory_null_no_len(&message);
    dyna_array *in = dyna_construct();
    dyna_array *out = dyna_construct();
    // The in array holds the client version text followed by its level as an LW value.
    dyna_add_string(in, static_cast<int>(std::strlen(c.client_version)), c.client_version);
    dyna_add_data(in, LW, &c.client_level);
    EXPECT_EQ(trlrpi_validate_versions(&instance, in, out), c.expected);
    ASSERT_EQ(dyna_count(out), 2);
    // Item 1 of out is the version text the server was started with.
    EXPECT_STREQ(static_cast<const char *>(dyna_get_data(out, 1)), c.server_version);
    dyna_destroy(&in);
    dyna_destroy(&out);
    EXPECT_EQ(trlrpi_disconnect(&instance), 0);
  }
}

// A literal address with a leading blank resolves without lookup (literal 1), "localhost" goes
// through a lookup (literal 0), and a ".invalid" name fails with 601, no addresses and a nonempty
// error. A "#"-prefixed service is a literal port, and an unknown service fails with 602, its
// source naming nsswitch.conf.
TEST_F(ConnectTest, HostAndServiceLookupsSayWhatTheTransportWouldUse) {
  ipc__host_addresses host;
  ASSERT_EQ(ipc__resolve_host(" 127.0.0.1", &host), 0);
  EXPECT_EQ(host.literal, 1);
  ASSERT_EQ(host.count, 1);
  EXPECT_EQ(host.address[0], htonl(INADDR_LOOPBACK));
  ASSERT_EQ(ipc__resolve_host("localhost", &host), 0);
  EXPECT_EQ(host.literal, 0);
  ASSERT_GE(host.count, 1);
  EXPECT_EQ(host.address[0], htonl(INADDR_LOOPBACK));
  EXPECT_EQ(ipc__resolve_host("zentrix-steps.invalid", &host), 601);
  EXPECT_EQ(host.count, 0);
  EXPECT_STRNE(host.error, "");

  ipc__service_port service;
  ASSERT_EQ(ipc__resolve_service("#23341", &service), 0);
  EXPECT_EQ(service.literal, 1);
  EXPECT_EQ(service.port, 23341);
  EXPECT_EQ(ipc__resolve_service("zentrix-steps-no-such-service", &service), 602);
  EXPECT_NE(std::string(service.source).find("/etc/nsswitch.conf"), std::string::npos) << service.source;
  // A name the services file holds is found there, with the line that says so.
  std::ifstream services("/etc/services");
  std::vector<std::string> lines;
  // The services file is read before the lookup so the line number the lookup reports can be
  // checked against its text.
  for (std::string line; std::getline(services, line);) lines.push_back(line);
  if (ipc__resolve_service("ssh", &service) != 0) GTEST_SKIP() << "this machine's services database has no ssh";
  EXPECT_EQ(service.port, 22);
  const std::string prefix = "/etc/services, line ";
  ASSERT_EQ(std::string(service.source).rfind(prefix, 0), 0u) << service.source;
  // The number after the prefix is 1-based, hence lines[line - 1].
  size_t line = std::stoul(std::string(service.source).substr(prefix.size()));
  ASSERT_TRUE(line >= 1 && line <= lines.size());
  EXPECT_EQ(lines[line - 1].rfind("ssh", 0), 0u) << lines[line - 1];
}

// Open connects to the dispatcher port. Login hands back a reconnect text of '#' followed by a
// port, and reconnect connects to that port after the 450 ms delay set here. Each step's last
// connect attempt is read with ipc__last_connect.
TEST_F(ConnectTest, TheConnectStepsOneAtATimeMakeAWorkingChannel) {
  ZentrixdProcess server({"--reconnect", "on"});
  ASSERT_GT(server.port(), 0);
  ipc_set_reconnect_delay_ms(450);
  rpi_connect_info info = request("127.0.0.1", server.service());
  int instance = -1;
  ASSERT_EQ(ipc__trlrpi_open(&info, &instance), 0);
  ipc__connect_attempt dispatcher;
  ipc__last_connect(&dispatcher);
  EXPECT_EQ(ntohs(dispatcher.port), server.port());
  EXPECT_EQ(dispatcher.error_number, 0);

  char *reconnect = nullptr;
  char *message = nullptr;
  int32_t status = -1;
  ASSERT_EQ(ipc__trlrpi_login(&instance, &info, &reconnect, &status, &message), 0);
  EXPECT_EQ(status, 0);
  ASSERT_NE(reconnect, nullptr);
  EXPECT_EQ(reconnect[0], '#');
  EXPECT_STREQ(message, "Welcome to the simulated Zentrix server, tester.");

  std::vector<ipc__reconnect_report> reports;
  // A lambda without captures converts to a plain function pointer; the vector reaches it through
  // the context argument.
  auto record = [](void *context, const ipc__reconnect_report *report) {
    static_cast<std::vector<ipc__reconnect_report> *>(context)->push_back(*report);
  };
  ASSERT_EQ(ipc__trlrpi_reconnect(&instance, &info, reconnect, record, &reports), 0);
  ipc__connect_attempt session;
  ipc__last_connect(&session);
  EXPECT_EQ(ntohs(session.port), std::stoi(reconnect + 1));
  // The wait before the one attempt, reported as it began and while it lasted; no failure.
  ASSERT_GE(reports.size(), 3u);
  EXPECT_EQ(reports.front().attempt, 1);
  EXPECT_EQ(reports.front().attempts, 47);
  EXPECT_EQ(reports.front().delay_ms, 450);
  EXPECT_EQ(reports.front().waited_ms, 0);
  EXPECT_GE(reports.back().waited_ms, 450);
  for (const auto &r : reports) EXPECT_EQ(r.failed, 0);
  memory_null_no_len(&reconnect);
  memory_null_no_len(&message);

  EXPECT_EQ(trlrpi_ping(&instance), 0);
  EXPECT_EQ(trlrpi_disconnect(&instance), 0);
}

// A refused login returns and reports 1203, sets the instance to -1 and closes the channel it
// opened. Once the server is stopped, open fails with 604 and records ECONNREFUSED against the
// same port.
TEST_F(ConnectTest, FailedConnectStepsCloseTheirChannelAsTrlrpiConnectDoes) {
  ZentrixdProcess refusing({"--scenario", "refuse-login"});
  ASSERT_GT(refusing.port(), 0);
  rpi_connect_info info = request("127.0.0.1", refusing.service());
  int instance = -1;
  ASSERT_EQ(ipc__trlrpi_open(&info, &instance), 0);
  char *reconnect = nullptr;
  char *message = nullptr;
  int32_t status = 0;
  // The instance is kept because login overwrites it with -1, and the closed channel must still be
  // looked up by its old value.
  int opened = instance;
  EXPECT_EQ(ipc__trlrpi_login(&instance, &info, &reconnect, &status, &message), 1203);
  EXPECT_EQ(status, 1203);
  EXPECT_STREQ(message, "Login refused by request.");
  EXPECT_EQ(instance, -1);
  EXPECT_EQ(dbirpi_find_instance(opened), 0);
  memory_null_no_len(&reconnect);
  memory_null_no_len(&message);

  int port = refusing.port();
  refusing.stop();
  ASSERT_EQ(ipc__trlrpi_open(&info, &instance), 604);
  EXPECT_EQ(instance, -1);
  ipc__connect_attempt refused;
  ipc__last_connect(&refused);
  EXPECT_EQ(ntohs(refused.port), port);
  EXPECT_EQ(refused.error_number, ECONNREFUSED);
  EXPECT_EQ(last_error(), 604);
  // No channel remains under instance 0 after the failed open.
  EXPECT_EQ(dbirpi_find_instance(0), 0);
}
