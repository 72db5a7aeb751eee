// zentrixd run as a program: its help, its refusal of an unknown scenario and of files it cannot use,
// and the launcher that starts it for the portico command, the tests and the benchmarks.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

#include "shell_run.h"
#include "zentrixd_launcher.h"

namespace {

// Keeps standard output and standard error apart, where the portico tests fold them together.
struct ZentrixdRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs zentrixd with the words (already quoted for the shell), its standard error through a file.
ZentrixdRun zentrixd_run(const std::string &words) {
  // Standard error goes to zentrixd.err in the working directory, overwritten by each run and then
  // read back; only standard output comes through the pipe.
  omra::test::Outcome run = omra::test::shell_run("'" ZENTRIXD_PATH "' " + words + " 2>zentrixd.err");
  ZentrixdRun result{run.status, run.output, ""};
  // If the file cannot be opened, err stays empty.
  if (FILE *f = std::fopen("zentrixd.err", "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) result.err.append(buffer, n);
    std::fclose(f);
  }
  return result;
}

}  // namespace

TEST(ZentrixdCommand, HelpPrintsTheUsageAndTheScenarios) {
  ZentrixdRun help = zentrixd_run("--help");
  EXPECT_EQ(help.status, 0);
  // rfind(prefix, 0) == 0 means the output starts with the prefix.
  EXPECT_EQ(help.out.rfind("usage: zentrixd ", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("  reply-size=N "), std::string::npos) << help.out;
  EXPECT_EQ(help.err, "");
  ZentrixdRun version = zentrixd_run("--version");
  EXPECT_EQ(version.status, 0);
  // OMRA_VERSION is joined to the literals at compile time, so the output must match the build's
  // version exactly.
  EXPECT_EQ(version.out, "zentrixd " OMRA_VERSION "\n");
}

TEST(ZentrixdCommand, AnUnknownScenarioExits2NamingTheKnownOnes) {
  ZentrixdRun run = zentrixd_run("--scenario no-such-thing");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");  // it never listened
  EXPECT_EQ(run.err.rfind("zentrixd: unknown scenario: no-such-thing (known scenarios: refuse-login, ", 0), 0u)
      << run.err;
  // The list of known scenarios ends with echo and a closing parenthesis.
  EXPECT_NE(run.err.find("echo)"), std::string::npos) << run.err;
  // A malformed value for a scenario also exits 2, as does an unknown option.
  EXPECT_EQ(zentrixd_run("--scenario delay=soon").status, 2);
  EXPECT_EQ(zentrixd_run("--frobnicate 1").status, 2);
}

TEST(ZentrixdCommand, AFileThatCannotBeUsedIsOneLineWithoutTheUsage) {
  // A mistake on the command line is followed by the usage; a file's refusal names the file and stops there.
  EXPECT_NE(zentrixd_run("--frobnicate 1").err.find("\nusage: zentrixd "), std::string::npos);
  std::ofstream("open-accounts") << "trl:alice:secret\n";
  // Mode 0644 lets group and others read the file, so zentrixd refuses it.
  ASSERT_EQ(chmod("open-accounts", 0644), 0);
  // The first line is accepted; the message names the second line's key and its non-numeric value.
  std::ofstream("bad.conf") << "port 0\nrefused-status twelve\n";
  const std::pair<const char *, const char *> cases[] = {
      {"--accounts open-accounts",
       "zentrixd: the accounts file open-accounts may be read or changed by others (mode 0644); make it 0600\n"},
      {"--accounts no-such-file", "zentrixd: cannot read the accounts file no-such-file\n"},
      {"--config bad.conf", "zentrixd: bad.conf: bad refused-status: twelve\n"},
  };
  // Each refusal gives status 2, exactly the expected single line on standard error, and nothing
  // on standard output.
  for (const auto &[words, expected] : cases) {
    ZentrixdRun run = zentrixd_run(words);
    EXPECT_EQ(run.status, 2) << words;
    EXPECT_EQ(run.err, expected) << words;
    EXPECT_EQ(run.out, "") << words;
  }
}

TEST(ZentrixdLauncher, StartsReadsThePortAndStops) {
  zentrixd::Launcher server;
  std::string error;
  // --log is passed through to zentrixd as one of its options.
  ASSERT_TRUE(server.start(ZENTRIXD_PATH, {"--log"}, &error, "launched.err")) << error;
  EXPECT_GT(server.port(), 0);
  // service is "#" followed by the port.
  EXPECT_EQ(server.service(), "#" + std::to_string(server.port()));
  EXPECT_GT(server.pid(), 0);
  // 0 for a clean stop; once nothing is running, stop returns -1.
  EXPECT_EQ(server.stop(), 0);
  EXPECT_EQ(server.stop(), -1);  // a second stop does nothing
}

TEST(ZentrixdLauncher, AServerThatIgnoresSigtermIsKilledAfterTheTimeLimit) {
  // A script that ignores SIGTERM, prints the line the launcher reads the port from, then keeps
  // running.
  std::ofstream("deaf-server") << "#!/bin/sh\n"
                                  "trap '' TERM\n"
                                  "echo 'zentrixd listening on 127.0.0.1:4242'\n"
                                  "exec sleep 60\n";
  ASSERT_EQ(chmod("deaf-server", 0700), 0);
  zentrixd::Launcher server;
  std::string error;
  ASSERT_TRUE(server.start("./deaf-server", {}, &error)) << error;
  EXPECT_EQ(server.port(), 4242);
  pid_t pid = server.pid();
  // The argument is the time limit; past it the process is killed and stop returns -1.
  EXPECT_EQ(server.stop(200), -1);  // killed
  // kill with signal 0 only tests whether the pid exists; non-zero means it is gone.
  EXPECT_NE(kill(pid, 0), 0) << "the process is gone";
}

TEST(ZentrixdLauncher, AServerThatDoesNotNameItsPortIsAFailedStart) {
  struct Case {
    const char *program;
    std::vector<std::string> options;
    const char *error;
  };
  // A path that cannot run, a program that exits without printing, and zentrixd refusing an
  // unknown scenario before it listens.
  const Case cases[] = {
      {"/nonexistent/zentrixd", {}, "cannot start /nonexistent/zentrixd: "},
      {"true", {}, "true did not say which port it listens on"},
      {ZENTRIXD_PATH, {"--scenario", "no-such-thing"}, " did not say which port it listens on"},
  };
  for (const Case &c : cases) {
    zentrixd::Launcher server;
    std::string error;
    EXPECT_FALSE(server.start(c.program, c.options, &error)) << c.program;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    // A failed start leaves the port at 0.
    EXPECT_EQ(server.port(), 0);
    EXPECT_EQ(server.stop(), -1);  // nothing left running
  }
}
