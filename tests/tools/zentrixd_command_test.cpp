// zentrixd run as a program: its help, its refusal of an unknown scenario, and the launcher that starts
// it for the portico command, the tests and the benchmarks.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "zentrixd_launcher.h"

namespace {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

std::string slurp(const char *path) {
  std::string text;
  if (FILE *f = std::fopen(path, "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

// Runs zentrixd with the words (already quoted for the shell), its standard error in a file.
Outcome zentrixd_run(const std::string &words) {
  std::string command = "'" ZENTRIXD_PATH "' " + words + " 2>zentrixd.err";
  Outcome run;
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = slurp("zentrixd.err");
  return run;
}

}  // namespace

TEST(ZentrixdCommand, HelpPrintsTheUsageAndTheScenarios) {
  Outcome help = zentrixd_run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: zentrixd ", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("  reply-size=N "), std::string::npos) << help.out;
  EXPECT_EQ(help.err, "");
}

TEST(ZentrixdCommand, AnUnknownScenarioExits2NamingTheKnownOnes) {
  Outcome run = zentrixd_run("--scenario no-such-thing");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");  // it never listened
  EXPECT_EQ(run.err.rfind("zentrixd: unknown scenario: no-such-thing (known scenarios: refuse-login, ", 0), 0u)
      << run.err;
  EXPECT_NE(run.err.find("echo)"), std::string::npos) << run.err;
  EXPECT_EQ(zentrixd_run("--scenario delay=soon").status, 2);
  EXPECT_EQ(zentrixd_run("--frobnicate 1").status, 2);
}

TEST(ZentrixdLauncher, StartsReadsThePortAndStops) {
  zentrixd::Launcher server;
  std::string error;
  ASSERT_TRUE(server.start(ZENTRIXD_PATH, {"--log"}, &error, "launched.err")) << error;
  EXPECT_GT(server.port(), 0);
  EXPECT_EQ(server.service(), "#" + std::to_string(server.port()));
  EXPECT_GT(server.pid(), 0);
  EXPECT_EQ(server.stop(), 0);
  EXPECT_EQ(server.stop(), -1);  // a second stop does nothing
}

TEST(ZentrixdLauncher, AServerThatDoesNotNameItsPortIsAFailedStart) {
  struct Case {
    const char *program;
    std::vector<std::string> options;
    const char *error;
  };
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
    EXPECT_EQ(server.port(), 0);
    EXPECT_EQ(server.stop(), -1);  // nothing left running
  }
}
