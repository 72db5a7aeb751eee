// CConnectInfo::TestConnectionInformation against zentrixd processes of the test's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "portico.h"
#include "test_support.h"
#include "zentrixd_process.h"

namespace {

using omra::test::ZentrixdProcess;

CConnectInfo info_for(const ZentrixdProcess &server, const char *user = "scott", const char *password = "tiger") {
  CConnectInfo info;
  info.m_strServer = "127.0.0.1";
  info.m_strPortNumber = server.service().c_str();
  info.m_strService = "ntrxsrv";
  info.m_strUser = user;
  info.m_strPassword = password;
  info.m_strProtocol = "sockets";
  return info;
}

struct Progress {
  std::vector<int> phases;
  long last_elapsed = -1;
  bool ordered = true;
};

void record_progress(int phase, long elapsed_ms, void *context) {
  auto *progress = static_cast<Progress *>(context);
  if (elapsed_ms < progress->last_elapsed) progress->ordered = false;
  progress->last_elapsed = elapsed_ms;
  if (progress->phases.empty() || progress->phases.back() != phase) progress->phases.push_back(phase);
}

TEST(ConnectionTest, SucceedsAfterTheReconnectAndReportsProgress) {
  ZentrixdProcess server({"--account", "ntrxsrv:scott:tiger", "--reconnect", "on"});
  ASSERT_GT(server.port(), 0);
  CConnectInfo info = info_for(server);
  CString text = "old text";
  Progress progress;
  int before = omra::test::open_descriptors();
  EXPECT_EQ(info.TestConnectionInformation(&text, record_progress, &progress, 50), 1);
  EXPECT_STREQ(text, "");
  EXPECT_STREQ(info.m_strProtocol, "SOCKETS");
  EXPECT_EQ(omra::test::open_descriptors(), before);
  // The runtime waits 3 seconds before it follows the server to the session port: progress came in
  // meanwhile, in time order, first while connecting.
  ASSERT_FALSE(progress.phases.empty());
  EXPECT_EQ(progress.phases.front(), PORTICO_TEST_CONNECTING);
  // Reports come every 50 ms; a loaded machine may delay some, so only ask that they went on well into
  // the wait rather than for one close to its end.
  EXPECT_GE(progress.last_elapsed, 1000);
  EXPECT_TRUE(progress.ordered);
}

TEST(ConnectionTest, ARefusedLoginGivesTheServersMessage) {
  ZentrixdProcess server({"--account", "ntrxsrv:scott:tiger"});
  ASSERT_GT(server.port(), 0);
  CConnectInfo info = info_for(server, "scott", "wrong");
  CString text;
  EXPECT_EQ(info.TestConnectionInformation(&text), 0);
  EXPECT_STREQ(text, "Login refused: wrong password for user scott.");
  // Without a text holder the result alone tells.
  EXPECT_EQ(info.TestConnectionInformation(nullptr), 0);
}

TEST(ConnectionTest, ALibraryFailureGivesTheLibrarysText) {
  int dead_port;
  {
    ZentrixdProcess server;
    dead_port = server.port();
  }
  ASSERT_GT(dead_port, 0);
  CConnectInfo info;
  info.m_strServer = "127.0.0.1";
  info.m_strPortNumber = ("#" + std::to_string(dead_port)).c_str();
  info.m_strService = "ntrxsrv";
  info.m_strUser = "scott";
  CString text;
  EXPECT_EQ(info.TestConnectionInformation(&text), 0);
  EXPECT_FALSE(text.IsEmpty());
  int code = 0;
  int instance = -1;
  const char *last = trlrpi_get_last_error(&instance, &code);
  ASSERT_NE(last, nullptr);
  EXPECT_STREQ(text, last);
}

TEST(ConnectionTest, AFailedEngineStartGivesTheServerErrorAndDisconnects) {
  ZentrixdProcess server({"--server-error", "1042:Engine would not start.", "--log"});
  ASSERT_GT(server.port(), 0);
  CConnectInfo info = info_for(server);
  info.m_nDebugLevel = -1;  // the server refuses to start its engine on a negative level
  CString text;
  int before = omra::test::open_descriptors();
  EXPECT_EQ(info.TestConnectionInformation(&text), 0);
  EXPECT_STREQ(text, "Engine would not start.");
  EXPECT_EQ(omra::test::open_descriptors(), before);
}

}  // namespace
