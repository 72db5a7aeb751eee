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
  // The input is one single-quoted shell word, and printf '%s' writes it as it stands without
  // adding a newline. PORTICO_PATH is spliced in as a string literal, and 2>&1 merges both streams
  // into the output.
  return shell_run("printf '%s' '" + input + "' | '" PORTICO_PATH "' " + words + " 2>&1");
}

// Counts newline characters, so one message ending in '\n' counts 1 and text with no newline
// counts 0.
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
  // The top-level help must list each command indented by two spaces and followed by a space.
  for (const char *command : commands) EXPECT_NE(top.output.find(std::string("  ") + command + " "), std::string::npos);
  for (const char *command : commands) {
    Outcome help = portico(std::string(command) + " --help");
    EXPECT_EQ(help.status, 0) << command;
    // rfind(prefix, 0) == 0 is a starts-with test: each command's help begins with its own usage
    // line.
    EXPECT_EQ(help.output.rfind(std::string("usage: portico ") + command, 0), 0u) << help.output;
    // "help X" must print exactly what "X --help" prints.
    EXPECT_EQ(portico(std::string("help ") + command).output, help.output);
  }
  // The actions of driver and dsn have their command's help.
  for (const char *action : {"driver install", "driver remove", "dsn add", "dsn config", "dsn remove"}) {
    Outcome help = portico(std::string(action) + " --help");
    EXPECT_EQ(help.status, 0) << action;
    // The part before the first space is the command, so "dsn add --help" must equal "help dsn".
    EXPECT_EQ(help.output, portico(std::string("help ") + std::string(action).substr(0, std::string(action).find(' '))).output)
        << action;
  }
}

TEST(PorticoCli, VersionIsTheLibrariesVersion) {
  Outcome version = portico("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, "portico " OMRA_VERSION "\n");
}

TEST(PorticoCli, MistakesAreOneLineAndStatus2) {
  // Running with no command exits with status 2, the same status as the mistakes below.
  EXPECT_EQ(portico("").status, 2) << "no command: the usage text";
  struct Case {
    const char *words;
    const char *reason;
  } cases[] = {
      {"frobnicate", "unknown command 'frobnicate'"},
      {"help frobnicate", "unknown command 'frobnicate'"},
      {"ping --server", "option --server needs a value"},
      {"ping --server h --port 1 --user u", "--service is required"},
      {"ping --server h --server i --port 1 --service s --user u", "option --server is given twice"},
      {"ping --bogus 1", "unknown option --bogus"},
      {"ping --bogus=1", "unknown option --bogus"},
      {"ping -s", "unexpected argument '-s'"},
      {"demo --no-reconnect=yes", "option --no-reconnect takes no value"},
      {"ping --server h --port 1 --service s --user u --password secret", "use --password-stdin"},
      {"ping --server h --port 1 --service s --user uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu", "--user is longer than 50 characters"},
      {"show", "a connection name is required"},
      {"show A B", "unexpected argument 'B'"},
      {"list A", "unexpected argument 'A'"},
      {"test A --system --user", "--system and --user exclude each other"},
      {"driver frobnicate", "unknown action 'frobnicate'"},
  };
  // Each mistake must exit with status 2 and print exactly one line. That line starts with
  // "portico: " and contains the reason.
  for (const Case &c : cases) {
    Outcome run = portico(c.words);
    EXPECT_EQ(run.status, 2) << c.words;
    EXPECT_EQ(lines(run.output), 1) << c.words << ": " << run.output;
    EXPECT_EQ(run.output.rfind("portico: ", 0), 0u) << run.output;
    EXPECT_NE(run.output.find(c.reason), std::string::npos) << c.words << ": " << run.output;
  }
}

TEST(PorticoCli, WordsRepeatedOptionsAndTheEndOfOptions) {
  // "--" ends the options: a name may begin with dashes. "-" is a word. --var is given twice, once as
  // --var=NAME=VALUE.
  ASSERT_EQ(portico("add --server h --var A=1 --var=B=2 -- --odd-name").status, 0);
  // A lone "-" is taken as the connection name, not as an option.
  ASSERT_EQ(portico("add - --server h").status, 0);
  Outcome odd = portico("show -- --odd-name");
  EXPECT_EQ(odd.status, 0) << odd.output;
  EXPECT_NE(odd.output.find("A=1"), std::string::npos) << odd.output;
  EXPECT_NE(odd.output.find("B=2"), std::string::npos) << odd.output;
  EXPECT_EQ(portico("show -").status, 0);
  // A connection may be called like a command.
  ASSERT_EQ(portico("add list --server h").status, 0);
  EXPECT_EQ(portico("show list").status, 0);
}

TEST(PorticoCli, PingLogsInPingsAndDisconnects) {
  // The account's three parts match the service, user and password that the ping below uses.
  ZentrixdProcess server({"--account", "SVC:ann:pw1"});
  ASSERT_GT(server.port(), 0);
  std::string target = "ping --server 127.0.0.1 --port " + std::to_string(server.port()) + " --service SVC --user ann";
  Outcome ok = portico(target + " --password-stdin", "pw1\n");
  EXPECT_EQ(ok.status, 0) << ok.output;
  EXPECT_NE(ok.output.find("trlrpi_ping: answered"), std::string::npos) << ok.output;
  EXPECT_NE(ok.output.find("trlrpi_disconnect: disconnected"), std::string::npos) << ok.output;

  // A refused login is a runtime failure, status 1, unlike the usage mistakes with status 2. The
  // output carries code 1203 and "wrong password".
  Outcome refused = portico(target + " --password-stdin", "wrong\n");
  EXPECT_EQ(refused.status, 1) << refused.output;
  EXPECT_NE(refused.output.find("trlrpi_connect failed"), std::string::npos) << refused.output;
  EXPECT_NE(refused.output.find("code 1203"), std::string::npos) << refused.output;
  EXPECT_NE(refused.output.find("wrong password"), std::string::npos) << refused.output;
}

TEST(PorticoCli, PingOfAServerThatIsNotThereGivesTheCodeAndTheLibrarysText) {
  // Starting a server and stopping it gives a port that was just in use and now has nothing
  // listening on it.
  ZentrixdProcess server;
  int port = server.port();
  server.stop();
  Outcome run = portico("ping --server 127.0.0.1 --port " + std::to_string(port) + " --service S --user u");
  EXPECT_EQ(run.status, 1);
  // The output must carry code 604 together with the library's own text for it.
  EXPECT_NE(run.output.find("code 604: Socket endpoint cannot be created on server."), std::string::npos) << run.output;
}

TEST(PorticoCli, DemoRunsTheConnectionTestToItsEnd) {
  // Each listed phrase must appear somewhere in the demo's output, in any order.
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
