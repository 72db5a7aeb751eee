// zentrixd as a child process: started on a loopback port the system picks, its port read from the line
// "zentrixd listening on ADDRESS:PORT" it prints first, stopped with SIGTERM. Used by the portico
// command's demo, the tests and the benchmarks, so that all of them start the server the same way.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace zentrixd {

class Launcher {
 public:
  Launcher() = default;
  // Stops the server if it still runs.
  ~Launcher();
  Launcher(const Launcher &) = delete;
  Launcher &operator=(const Launcher &) = delete;

  // Starts program (looked up on PATH when it holds no slash) with "--address 127.0.0.1 --port 0" and
  // then options, and waits at most 10 seconds for the line that names its port. When stderr_path is
  // not empty the server's standard error goes to that file (created or emptied), and log() reads it
  // once the server has stopped; otherwise it shares this process's. false with *error set when the
  // server did not start or did not name its port (it is stopped then).
  bool start(const std::string &program, const std::vector<std::string> &options, std::string *error,
             const std::string &stderr_path = "");

  // The port the server listens on (kept after stop()); 0 when the start failed.
  int port() const { return port_; }
  // The port as a TRLIPC service name ("#PORT").
  std::string service() const { return "#" + std::to_string(port_); }
  pid_t pid() const { return pid_; }

  // SIGTERM and wait for the server to end (at most timeout_ms, then SIGKILL). Its exit status, or -1
  // when it was not running or ended by a signal. A second call does nothing and answers -1.
  int stop(int timeout_ms = 10000);

  // The server's standard error, read once it has stopped (empty without a stderr_path).
  const std::string &log() const { return log_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string stderr_path_;
  std::string log_;
};

}  // namespace zentrixd
