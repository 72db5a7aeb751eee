// The portico command, run as a user runs it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell_run.h"
#include "test_support.h"
#include "zentrixd_process.h"

using omra::test::Outcome;
using omra::test::shell_run;
using omra::test::ZentrixdProcess;

namespace {

// Runs portico with the words (already quoted for the shell) and feeds it input on standard input;
// the output is standard output and standard error together.
Outcome portico(const std::string &words, const std::string &input = "") {
  return shell_run("printf '%s' '" + input + "' | '" PORTICO_PATH "' " + words + " 2>&1");
}

int lines(const std::string &text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

}  // namespace

TEST(PorticoCli, EverySubcommandHasHelp) {
  Outcome top = portico("--help");
  EXPECT_EQ(top.status, 0);
  const char *commands[] = {"list",   "show", "add", "edit", "remove",  "vars", "test",  "export",
                            "import", "ping", "demo", "connect", "dsn", "driver", "doctor"};
  for (const char *command : commands) EXPECT_NE(top.output.find(std::string("  ") + command + " "), std::string::npos);
  for (const char *command : commands) {
    Outcome help = portico(std::string(command) + " --help");
    EXPECT_EQ(help.status, 0) << command;
    EXPECT_EQ(help.output.rfind(std::string("usage: portico ") + command, 0), 0u) << help.output;
    EXPECT_EQ(portico(std::string("help ") + command).output, help.output);
  }
}

TEST(PorticoCli, MistakesAreOneLineAndANonZeroStatus) {
  const char *cases[] = {
      "",                                   // no command
      "frobnicate",                         // unknown command
      "ping --server",                      // a value is missing
      "ping --server h --port 1 --user u",  // --service is required
      "ping --bogus 1",                     // unknown option
      "demo --no-reconnect=yes",            // a flag with a value
      "ping --server h --port 1 --service s --user u --password secret",
  };
  for (const char *words : cases) {
    Outcome run = portico(words);
    EXPECT_NE(run.status, 0) << words;
    if (std::string(words).empty()) continue;  // the usage text
    EXPECT_EQ(lines(run.output), 1) << words << ": " << run.output;
    EXPECT_EQ(run.output.rfind("portico: ", 0), 0u) << run.output;
  }
  Outcome password = portico("ping --server h --port 1 --service s --user u --password secret");
  EXPECT_NE(password.output.find("--password-stdin"), std::string::npos) << password.output;
}

TEST(PorticoCli, PingLogsInPingsAndDisconnects) {
  ZentrixdProcess server({"--account", "SVC:ann:pw1"});
  ASSERT_GT(server.port(), 0);
  std::string target = "ping --server 127.0.0.1 --port " + std::to_string(server.port()) + " --service SVC --user ann";
  Outcome ok = portico(target + " --password-stdin", "pw1\n");
  EXPECT_EQ(ok.status, 0) << ok.output;
  EXPECT_NE(ok.output.find("trlrpi_ping: answered"), std::string::npos) << ok.output;
  EXPECT_NE(ok.output.find("trlrpi_disconnect: disconnected"), std::string::npos) << ok.output;

  Outcome refused = portico(target + " --password-stdin", "wrong\n");
  EXPECT_EQ(refused.status, 1) << refused.output;
  EXPECT_NE(refused.output.find("trlrpi_connect failed"), std::string::npos) << refused.output;
  EXPECT_NE(refused.output.find("code 1203"), std::string::npos) << refused.output;
  EXPECT_NE(refused.output.find("wrong password"), std::string::npos) << refused.output;
}

TEST(PorticoCli, PingOfAServerThatIsNotThereGivesTheCodeAndTheLibrarysText) {
  ZentrixdProcess server;
  int port = server.port();
  server.stop();
  Outcome run = portico("ping --server 127.0.0.1 --port " + std::to_string(port) + " --service S --user u");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("code 604: Socket endpoint cannot be created on server."), std::string::npos) << run.output;
}

TEST(PorticoCli, DemoRunsTheConnectionTestToItsEnd) {
  Outcome run = portico("demo --zentrixd '" ZENTRIXD_PATH "'");
  EXPECT_EQ(run.status, 0) << run.output;
  for (const char *step : {"Storing the connection 'Portico Demo' in a temporary user store", "stored:",
                           "OmraGetConnectionList", "Portico Demo (user): 127.0.0.1",
                           "unixODBC lists the data source 'Portico Demo'", "TRLIPC waits 3 seconds",
                           "waiting for the server", ": 2 s", "succeeded: the server accepted the login",
                           "removed with its variables and its data source", "Stopping zentrixd", "The demo succeeded."}) {
    EXPECT_NE(run.output.find(step), std::string::npos) << step << "\n" << run.output;
  }
  // The demo kept its connection in a store of its own.
  EXPECT_EQ(portico("list").output, "No connections.\n");
  EXPECT_FALSE(omra::test::file_exists(std::getenv("OMRA_USER_REGISTRY")));
  EXPECT_FALSE(omra::test::file_exists(std::getenv("ODBCINI")));

  // Asked to, it uses the user's store, and leaves no connection behind there.
  Outcome mine = portico("demo --my-store --no-reconnect --zentrixd '" ZENTRIXD_PATH "'");
  EXPECT_EQ(mine.status, 0) << mine.output;
  EXPECT_NE(mine.output.find("in your user store"), std::string::npos) << mine.output;
  EXPECT_TRUE(omra::test::file_exists(std::getenv("OMRA_USER_REGISTRY")));
  EXPECT_EQ(portico("list --user").output, "No connections.\n");
}
