// portico doctor's steps against real zentrixd servers, each failure ending on its own step with its
// hint, in the text report and in the JSON document alike. The doctor runs in the test's process so
// that the reconnect to a session port nobody listens on makes the runtime's 47 attempts without its
// 141 seconds of waiting; the command itself is run as a user runs it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "doctor.h"
#include "portico/password.h"
#include "shell_run.h"
#include "store.h"
#include "test_support.h"
#include "transport/connect_steps.h"
#include "zentrixd_process.h"

using omra::test::ZentrixdProcess;
using portico::DoctorReport;
using portico::DoctorStep;
using portico::DoctorTarget;

namespace {

// The password given both to zentrixd's account and to each target. Every report, JSON dump and
// observer line is searched for it afterwards.
constexpr char kPassword[] = "pw-Doctor-7319";
// Stored with capitals; the passing case looks it up in lower case.
constexpr char kStoredName[] = "Doctor Sales";

// Everything the doctor told its observer, as lines.
class Recorder : public portico::DoctorObserver {
 public:
  // Records the start and end of each step by id, so the order of the observer's calls can be read
  // back.
  void step_started(const DoctorStep &step) override { lines.push_back("start " + step.id); }
  void step_finished(const DoctorStep &step) override { lines.push_back("end " + step.id); }
  // milestone separates one-off notices from periodic ticks; the passing test looks for both kinds
  // of session line.
  void waiting(const DoctorStep &step, const std::string &text, bool milestone) override {
    lines.push_back((milestone ? "milestone " : "tick ") + step.id + ": " + text);
  }
  std::string all() const {
    std::string text;
    for (const std::string &line : lines) text += line + "\n";
    return text;
  }
  // Filled in call order; all() joins the lines with one newline each.
  std::vector<std::string> lines;
};

// A target given field by field, not stored. Service SVC, user ann and kPassword match account(),
// so only the server and the port vary.
DoctorTarget given(const std::string &server, const std::string &port) {
  DoctorTarget target;
  target.server = server;
  target.port = port;
  target.service = "SVC";
  target.user = "ann";
  target.password = kPassword;
  return target;
}

// Stores the connection kStoredName for port through the command's own store writer.
void store_connection(int port) {
  portico::ConnectionDoc doc;
  doc.name = kStoredName;
  doc.server = "localhost";
  // The port is written as "#" followed by the number, the same form the doctor's JSON shows as
  // the connection's port.
  doc.port = "#" + std::to_string(port);
  doc.service = "SVC";
  doc.user = "ann";
  doc.protocol = "SOCKETS";
  doc.scrambled_password = EncrptConnectPwd(kPassword);
  portico::StoreResult written = portico::write_connection(doc, true);
  // ASSERT in a void function returns only from this function. The caller continues, so a failed
  // write shows here and then again as the doctor not finding the connection.
  ASSERT_TRUE(written.ok()) << written.message;
}

int closed_port() {
  // Starts a zentrixd only to learn a port, then stops it when the function returns; the tests use
  // that port as one nothing listens on.
  ZentrixdProcess probe;
  return probe.port();
}

// The account in the form service:user:password, as passed to zentrixd's --account.
std::string account() { return std::string("SVC:ann:") + kPassword; }

}  // namespace

TEST(PorticoDoctor, EachConnectionEndsOnItsStepWithItsHintInTextAndJson) {
  // The ten step ids of a full run, in order. The unknown-service case instead ends on
  // "service-port" after host.
  const std::vector<std::string> all_steps = {"connection", "host",     "dispatcher", "login",      "session",
                                              "engine",     "versions", "ping",       "disconnect", "connection-test"};
  // Each case holds the zentrixd options, a function giving the target from the live port, the
  // expected step ids, the verdict, fragments of the last result and of its hint, and the
  // reconnect delay to set.
  struct Case {
    const char *name;
    std::vector<std::string> server_options;  // the zentrixd to start
    // The target, given the server's port.
    DoctorTarget (*target)(int port);
    std::vector<std::string> steps;  // the steps that run, the last the one it ends on
    bool passed;
    const char *result;  // part of the last step's result
    const char *hint;    // part of its hint
    // Milliseconds the runtime waits before each reconnect attempt. It is 0 only for the
    // unreachable-session case.
    int reconnect_delay_ms;
  } cases[] = {
      {"all steps pass (a stored connection)",
       {"--account", account(), "--reconnect", "on"},
       [](int port) {
         // The connection is stored here, inside the target function, because its port is known
         // only once the server has started.
         store_connection(port);
         DoctorTarget t;
         t.stored = true;
         t.name = "doctor sales";  // the store compares names without regard to case
         return t;
       },
       all_steps, true, "passed", "", 3000},
      {"the server refuses the login",
       {"--scenario", "refuse-login"},
       [](int port) { return given("127.0.0.1", std::to_string(port)); },
       {"connection", "host", "dispatcher", "login"}, false, "refused with status 1203: \"Login refused by request.\"",
       "said \"Login refused by request.\"", 3000},
      {"the session port the server names cannot be reached",
       {"--scenario", "reconnect-text=#" + std::to_string(closed_port())},
       [](int port) { return given("127.0.0.1", std::to_string(port)); },
       {"connection", "host", "dispatcher", "login", "session"}, false, "no connection in 47 attempts",
       "a firewall probably lets port", 0},
      {"nothing listens",
       {},
       [](int) { return given("127.0.0.1", std::to_string(closed_port())); },
       {"connection", "host", "dispatcher"}, false, "refused: nothing listens on 127.0.0.1 port",
       "Is the Zentrix dispatcher running", 3000},
      {"the host name does not resolve",
       {},
       [](int port) { return given("zentrix-doctor.invalid", std::to_string(port)); },
       {"connection", "host"}, false, "the name does not resolve", "'getent hosts zentrix-doctor.invalid'", 3000},
      {"an unknown service name",
       {},
       [](int) { return given("127.0.0.1", "zentrix-doctor-no-such-service"); },
       {"connection", "host", "service-port"}, false, "unknown: no tcp service of that name",
       "Add the service to /etc/services", 3000},
      {"no stored connection of that name",
       {},
       [](int) {
         // A stored target naming no stored connection ends on the first step.
         DoctorTarget t;
         t.stored = true;
         t.name = "Nowhere";
         return t;
       },
       {"connection"}, false, "there is no connection of that name", "'portico list' shows", 3000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts its own server, even when the target ignores that server's port.
    ZentrixdProcess server(c.server_options);
    ASSERT_GT(server.port(), 0);
    // The delay is process-wide: it is set before diagnosing and put back to 3000 afterwards, so a
    // case's 0 does not carry into the next one.
    ipc__set_reconnect_delay_ms(c.reconnect_delay_ms);
    Recorder recorder;
    DoctorReport report = portico::diagnose_connection(c.target(server.port()), &recorder);
    ipc__set_reconnect_delay_ms(3000);

    std::vector<std::string> ids;
    for (const DoctorStep &step : report.steps) ids.push_back(step.id);
    EXPECT_EQ(ids, c.steps);
    // Checked before back() is used, so an empty report stops here instead of reading past an
    // empty vector.
    ASSERT_FALSE(report.steps.empty());
    const DoctorStep &last = report.steps.back();
    EXPECT_EQ(last.passed, c.passed);
    // Every step before the last must pass: a run ends at its first failure, and on success every
    // step passes.
    for (size_t i = 0; i + 1 < report.steps.size(); ++i) EXPECT_TRUE(report.steps[i].passed) << report.steps[i].id;
    EXPECT_NE(last.result.find(c.result), std::string::npos) << last.result;
    // 0 for a passing report and 1 for a failing one; status 2 is left to the command's usage
    // mistakes.
    EXPECT_EQ(portico::doctor_exit_status(report), c.passed ? 0 : 1);

    // Text: one line a step with its time and result, then the hint of the failed step.
    std::string text = portico::doctor_text(report);
    for (const DoctorStep &step : report.steps) {
      // Each step's line, exactly as doctor_step_line formats it, must appear in the text report.
      EXPECT_NE(text.find(portico::doctor_step_line(step)), std::string::npos) << text;
    }
    // A failing run shows exactly one [FAIL], that of the last step.
    EXPECT_EQ(omra::test::count(text, "[FAIL]"), c.passed ? 0 : 1) << text;
    if (c.passed) {
      EXPECT_NE(text.find("Every step passed"), std::string::npos) << text;
    } else {
      EXPECT_NE(text.find("Hint: "), std::string::npos) << text;
      EXPECT_NE(text.find(c.hint), std::string::npos) << text;
      EXPECT_NE(text.find("the step '" + last.id + "' failed"), std::string::npos) << text;
    }

    // JSON: the same steps and verdict, as one document.
    nlohmann::json document = nlohmann::json::parse(portico::doctor_json(report).dump());
    EXPECT_EQ(document["passed"], c.passed);
    ASSERT_EQ(document["steps"].size(), report.steps.size());
    EXPECT_EQ(document["steps"].back()["step"], last.id);
    EXPECT_EQ(document["steps"].back()["result"], last.result);
    if (c.passed) {
      // is_null holds whether the key is null or absent, since operator[] on a non-const json
      // inserts null for a missing key.
      EXPECT_TRUE(document["failed_step"].is_null());
      EXPECT_TRUE(document["hint"].is_null());
    } else {
      EXPECT_EQ(document["failed_step"], last.id);
      EXPECT_NE(document["hint"].get<std::string>().find(c.hint), std::string::npos) << document.dump(2);
      // The top-level hint must equal the failed step's own hint.
      EXPECT_EQ(document["steps"].back()["hint"], document["hint"]);
    }

    // The password was used, and never shown.
    for (const std::string &shown : {text, document.dump(), recorder.all()}) {
      EXPECT_EQ(shown.find(kPassword), std::string::npos) << shown;
    }
  }
}

TEST(PorticoDoctor, ThePassingRunShowsItsFindingsAndTheWaits) {
  // With --reconnect on, the server names another port after login, so the session step runs with
  // the default delay restored by the first test.
  ZentrixdProcess server({"--account", account(), "--reconnect", "on"});
  ASSERT_GT(server.port(), 0);
  Recorder recorder;
  // "localhost" makes the host step resolve a name, and its first address must be 127.0.0.1.
  DoctorReport report = portico::diagnose_connection(given("localhost", std::to_string(server.port())), &recorder);
  ASSERT_TRUE(report.passed()) << portico::doctor_text(report);
  nlohmann::json d = nlohmann::json::parse(portico::doctor_json(report).dump());
  const nlohmann::json &steps = d["steps"];
  // The connection summary shows the password only as "set".
  EXPECT_EQ(d["connection"]["password"], "set");
  EXPECT_EQ(d["connection"]["port"], "#" + std::to_string(server.port()));
  EXPECT_EQ(steps[1]["details"]["addresses"][0], "127.0.0.1");
  EXPECT_EQ(steps[2]["details"]["outcome"], "reached");
  EXPECT_EQ(steps[3]["details"]["server_message"], "Welcome to the simulated Zentrix server, ann.");
  // The session moved to the port the server named, after the runtime's wait, shown while it lasted.
  std::string session_port = steps[3]["details"]["reconnect_text"].get<std::string>().substr(1);
  EXPECT_EQ(steps[4]["details"]["port"], std::stoi(session_port));
  EXPECT_EQ(steps[4]["details"]["attempts"], 1);
  // At least 3000 ms, the reconnect delay this test leaves at its default.
  EXPECT_GE(steps[4]["ms"].get<long long>(), 3000);
  std::string seen = recorder.all();
  // The milestone announces the wait; the tick reports progress during it.
  EXPECT_NE(seen.find("milestone session: waiting 3.0 s before attempt 1 of 47"), std::string::npos) << seen;
  EXPECT_NE(seen.find("tick session: attempt 1 of 47: waited 2 s of 3 s"), std::string::npos) << seen;
  EXPECT_NE(seen.find("milestone connection-test: connection test: logging in"), std::string::npos) << seen;
  // The server version keeps its trailing spaces as the server sends them.
  EXPECT_EQ(steps[6]["details"]["server_version"], "5.3-AA    ");
  EXPECT_EQ(steps[6]["details"]["compatible"], true);
  EXPECT_EQ(steps[7]["details"]["count"], 5);
  // The ping step's count is 5, and its median can never exceed its worst time.
  EXPECT_LE(steps[7]["details"]["median_ms"].get<double>(), steps[7]["details"]["worst_ms"].get<double>());
}

TEST(PorticoDoctor, IncompatibleVersionsAndBadFieldsStopWithTheirReason) {
  // --server-version makes the server report an older version than the client accepts, so the run
  // stops at the versions step.
  ZentrixdProcess old_server({"--server-version", "5.1-AA 001"});
  ASSERT_GT(old_server.port(), 0);
  // A null observer: the doctor runs without reporting progress.
  DoctorReport report = portico::diagnose_connection(given("127.0.0.1", std::to_string(old_server.port())), nullptr);
  ASSERT_FALSE(report.passed());
  EXPECT_EQ(report.steps.back().id, "versions");
  EXPECT_NE(report.steps.back().result.find("client 2.1.0 (level 1), server 5.1-AA 001 (level 1): not compatible, "
                                            "the server is older than the client"),
            std::string::npos)
      << report.steps.back().result;

  // Each bad field fails in the first step alone, so these targets are never contacted.
  struct Field {
    DoctorTarget target;
    const char *problem;
  } fields[] = {
      {given("127.0.0.1", "#70000"), "the port '#70000' is not # and a port number from 1 to 65535"},
      {given("", "#23341"), "no server"},
      {[] {
         // 50 characters, one more than the 49 allowed.
         DoctorTarget t = given("127.0.0.1", "#23341");
         t.user = std::string(50, 'u');
         return t;
       }(),
       "the user is longer than 49 characters"},
  };
  for (const Field &f : fields) {
    DoctorReport checked = portico::diagnose_connection(f.target, nullptr);
    ASSERT_EQ(checked.steps.size(), 1u);
    EXPECT_FALSE(checked.passed());
    EXPECT_NE(checked.steps[0].result.find(f.problem), std::string::npos) << checked.steps[0].result;
  }
}

TEST(PorticoDoctor, TheCommandReportsAsTextOrJsonWithItsExitStatus) {
  auto doctor = [](const std::string &words, const std::string &input = "") {
    // printf '%s' writes input as given, newline included, to the doctor's standard input; with no
    // input, that standard input is empty.
    return omra::test::shell_run("printf '%s' '" + input + "' | '" PORTICO_PATH "' doctor " + words + " 2>&1");
  };
  ZentrixdProcess server({"--account", account()});
  ASSERT_GT(server.port(), 0);
  std::string given = "--server 127.0.0.1 --port " + std::to_string(server.port()) + " --service SVC --user ann";

  omra::test::Outcome passed = doctor(given + " --password-stdin", std::string(kPassword) + "\n");
  EXPECT_EQ(passed.status, 0) << passed.output;
  EXPECT_EQ(passed.output.rfind("Examining the connection to 127.0.0.1 port " + std::to_string(server.port()) + ":\n", 0),
            0u)
      << passed.output;
  // Ten [ok] lines, one for each step of a full run.
  EXPECT_EQ(omra::test::count(passed.output, "  [ok] "), 10) << passed.output;
  EXPECT_NE(passed.output.find("Every step passed: the connection works.\n"), std::string::npos) << passed.output;

  // A wrong password with --json: the whole output must parse as one JSON document, and the status
  // is 1.
  omra::test::Outcome refused = doctor(given + " --password-stdin --json", "wrong\n");
  EXPECT_EQ(refused.status, 1) << refused.output;
  nlohmann::json document = nlohmann::json::parse(refused.output);
  EXPECT_EQ(document["failed_step"], "login");
  EXPECT_NE(document["hint"].get<std::string>().find("wrong password for user ann"), std::string::npos);

  // Neither the right password nor the wrong one may be echoed.
  for (const omra::test::Outcome &run : {passed, refused}) {
    EXPECT_EQ(run.output.find(kPassword), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("wrong\n"), std::string::npos) << run.output;
  }

  // The mistakes: no target at all, a name combined with fields, a missing user, and a password
  // given on the command line. Each gives one line and status 2.
  for (const char *mistake : {"", "Sales --server 127.0.0.1", "--server 127.0.0.1 --port 1 --service S",
                              "--server h --port 1 --service s --user u --password pw"}) {
    omra::test::Outcome run = doctor(mistake);
    EXPECT_EQ(run.status, 2) << mistake << ": " << run.output;
    EXPECT_EQ(omra::test::count(run.output, "\n"), 1) << run.output;
  }
}
