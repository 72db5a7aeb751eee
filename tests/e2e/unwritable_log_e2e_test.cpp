// Failures reach the caller whatever happens to the log: every failure a connection can meet gives the
// same results, codes and texts from the exported functions whether its log entries are written (to
// the directory TRLIPC_LOG_DIR names) or lost (the current directory is gone, which stops root too).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/log_file.h"
#include "test_support.h"
#include "trlipc.h"
#include "runtime_fixture.h"
#include "zentrixd_process.h"

namespace {

using omra::test::count;
using omra::test::read_file;
using omra::test::ZentrixdProcess;

constexpr int kNoSuchFunction = 9999;  // outside the group's table

enum class Call { kNone, kPing, kUnknownFunction };

struct Failure {
  const char *name;
  const char *scenario;  // zentrixd's scenario ("" for none), or null when no server is started
  const char *server;    // the connect request's server text
  const char *port;      // the connect request's port; "" for the server's, "closed" for a port nobody has
  int selector;          // 3 for the pipe transport
  Call call;             // what is called once connected
  int result;            // the result of the failing call
  int code;              // the last error afterwards, with its table text
};

void PrintTo(const Failure &f, std::ostream *out) { *out << f.name; }

const char *table_text(int code) {
  for (const trl::ErrorFamily *family : {&trl::kIpcErrors, &trl::kSocketErrors, &trl::kPipeErrors}) {
    if (const char *text = family->text(code)) return text;
  }
  return "";
}

// What every exported function that a caller uses to learn about a failure says.
struct Outcome {
  int connect = 0;
  int call = 0;
  int instance_open = 0;
  int ipc_code = 0;
  std::string ipc_text;
  int stub_code = 0;
  std::string stub_text;

  bool operator==(const Outcome &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Outcome &o) {
  return out << "connect " << o.connect << ", call " << o.call << ", open " << o.instance_open << ", ipc ("
             << o.ipc_code << ") \"" << o.ipc_text << "\", stub (" << o.stub_code << ") \"" << o.stub_text << "\"";
}

// Makes the current directory one that no longer exists, and goes back to the previous one at the end.
class GoneDirectory {
 public:
  GoneDirectory() : previous_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    ok_ = previous_ >= 0 && mkdir("gone", 0700) == 0 && chdir("gone") == 0 && rmdir("../gone") == 0;
  }
  ~GoneDirectory() {
    if (previous_ < 0) return;
    if (fchdir(previous_) != 0) std::perror("fchdir");
    close(previous_);
  }
  GoneDirectory(const GoneDirectory &) = delete;
  GoneDirectory &operator=(const GoneDirectory &) = delete;
  bool ok() const { return ok_; }

 private:
  int previous_;
  bool ok_ = false;
};

class UnwritableLog : public omra::test::RuntimeTest, public testing::WithParamInterface<Failure> {
 protected:
  void TearDown() override {
    unsetenv("TRLIPC_LOG_DIR");
    RuntimeTest::TearDown();
  }

  // One run of the failure: its server (when it has one) started first, then the log made writable
  // (TRLIPC_LOG_DIR naming log_dir) or unwritable (log_dir empty), then the connect and the call. *log
  // receives what the run wrote to the log.
  Outcome run(const std::string &log_dir, std::string *log = nullptr) {
    const Failure &f = GetParam();
    trl::reset_process_state();
    std::optional<ZentrixdProcess> server;
    std::string port = f.port;
    if (f.scenario) {
      server.emplace(*f.scenario ? std::vector<std::string>{"--scenario", f.scenario} : std::vector<std::string>{});
      EXPECT_GT(server->port(), 0);
      port = server->service();
    } else if (port == "closed") {
      ZentrixdProcess probe;  // a port that nobody listens on once the probe has gone
      port = "#" + std::to_string(probe.port());
    }

    std::optional<GoneDirectory> gone;
    if (log_dir.empty()) {
      unsetenv("TRLIPC_LOG_DIR");
      gone.emplace();
      EXPECT_TRUE(gone->ok());
      EXPECT_EQ(std::fopen(trl::ipc_log_name(), "a"), nullptr) << "the log must not be writable";
    } else {
      setenv("TRLIPC_LOG_DIR", log_dir.c_str(), 1);
    }

    rpi_connect_info info;
    std::memset(&info, 0, sizeof info);
    std::snprintf(info.server, sizeof info.server, "%s", f.server);
    std::snprintf(info.port, sizeof info.port, "%s", port.c_str());
    std::snprintf(info.service, sizeof info.service, "TEST");
    std::snprintf(info.user, sizeof info.user, "tester");
    info.protocol_selector = f.selector;

    Outcome o;
    int instance = -1;
    char *message = nullptr;
    o.connect = trlrpi_connect(&info, &instance, &message);
    memory_null_no_len(&message);
    if (o.connect == 0) {
      o.call = f.call == Call::kPing ? trlrpi_ping(&instance) : ipc_request(instance, kNoSuchFunction, &instance);
      o.instance_open = dbirpi_find_instance(instance);
    }
    const char *text = ipc_getset_last_error(0, &o.ipc_code, nullptr);
    o.ipc_text = text ? text : "(none)";
    text = trlrpi_get_last_error(&instance, &o.stub_code);
    o.stub_text = text ? text : "(none)";
    if (o.instance_open) ipc_diskumbobulate(instance);
    if (log) *log = log_text();
    return o;
  }
};

TEST_P(UnwritableLog, GivesTheSameCodesAndTextsAsAWritableOne) {
  const Failure &f = GetParam();
  std::string log_dir = omra::test::temp_dir() + "/logs-" + f.name;
  ASSERT_EQ(mkdir(log_dir.c_str(), 0700), 0);

  std::string log;
  Outcome written = run(log_dir, &log);
  Outcome lost = run("");

  EXPECT_EQ(f.call == Call::kNone ? written.connect : written.call, f.result) << written;
  EXPECT_EQ(written.ipc_code, f.code) << written;
  EXPECT_EQ(written.ipc_text, table_text(f.code)) << written;
  EXPECT_EQ(written.stub_code, f.code);
  EXPECT_EQ(written.stub_text, written.ipc_text);
  EXPECT_EQ(lost, written);

  // The writable run's entries went to TRLIPC_LOG_DIR and name the failure; none is in the current directory.
  EXPECT_GE(count(log, "= (" + std::to_string(f.code) + ")"), 1) << log;
  // A connect that failed is closed without a report of its own: there was no connection to shut down.
  if (f.call == Call::kNone) {
    EXPECT_EQ(count(log, "err = ("), count(log, "err = (" + std::to_string(f.code) + ")")) << log;
  }
  EXPECT_FALSE(omra::test::file_exists(std::string("ipc") + std::to_string(static_cast<short>(getpid())) + ".log"));
  if (f.code == 714) {
    EXPECT_NE(read_file(log_dir + "/pardex.log").find("The server unexpectedly shut down."), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, UnwritableLog,
    testing::Values(
        Failure{"refused", nullptr, "127.0.0.1", "closed", 0, Call::kNone, 604, 604},
        Failure{"unknown_host", nullptr, "no-such-host.invalid", "#1", 0, Call::kNone, 601, 601},
        Failure{"unknown_service", nullptr, "127.0.0.1", "no-such-service-here", 0, Call::kNone, 602, 602},
        Failure{"missing_pipe_program", nullptr, "", "/nonexistent/zentrixd", 3, Call::kNone, 1102, 1102},
        Failure{"lying_header", "garbage-headers", "127.0.0.1", "", 0, Call::kPing, IPC_REPORTED, 706},
        Failure{"cut_header", "close-in-header", "127.0.0.1", "", 0, Call::kPing, 720, 720},
        Failure{"server_stop", "stop-instead", "127.0.0.1", "", 0, Call::kPing, IPC_REPORTED, 714},
        Failure{"pack_error", "", "127.0.0.1", "", 0, Call::kUnknownFunction, IPC_REPORTED, 700}),
    [](const testing::TestParamInfo<Failure> &param) { return std::string(param.param.name); });

}  // namespace
