// zentrixd: the simulated Zentrix server. The dispatcher listens on a TCP port, and every client
// connection is served by a session in a child process of its own, as a real dispatcher does.
#include <arpa/inet.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "group_handlers.h"
#include "base/log_file.h"
#include "groups/groups.h"
#include "options.h"
#include "pipe_child.h"
#include "pack/descriptors.h"
#include "session.h"
#include "transport/socket.h"

namespace {

int g_signal_pipe[2] = {-1, -1};

void on_signal(int) {
  int saved = errno;
  char byte = 1;
  [[maybe_unused]] ssize_t n = write(g_signal_pipe[1], &byte, 1);
  errno = saved;
}

std::vector<pid_t> g_sessions;

void reap_sessions(const zentrixd::Config &config) {
  pid_t done;
  int status = 0;
  while ((done = waitpid(-1, &status, WNOHANG)) > 0) {
    std::erase(g_sessions, done);
    if (config.log && WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
      std::fprintf(stderr, "zentrixd[%d] disconnected a client that did not log in within %d s\n",
                   static_cast<int>(done), config.login_timeout_seconds);
    }
  }
}

// A peer that connects and goes away without a word (a port probe, a client given up) is no error of the
// server's: its session ends without an entry in the log. Waits for the first byte or the end.
bool peer_left_quietly(int socket) {
  pollfd p{socket, POLLIN, 0};
  char byte = 0;
  while (poll(&p, 1, -1) < 0 && errno == EINTR) {
  }
  return recv(socket, &byte, 1, MSG_PEEK) == 0;
}

}  // namespace

int main(int argc, char **argv) {
  // Every long message is joined and unpacked in buffers of its own size that are released at once;
  // without a trim threshold each of them would move the heap's end up and down again (a brk call and
  // fresh zeroed pages per request).
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_TOP_PAD, 4 << 20);
  if (zentrixd::is_pipe_child(argc, argv)) return zentrixd::serve_pipe_child(argv[2]);
  zentrixd::Config config;
  std::string error;
  if (!zentrixd::parse_options(argc, argv, &config, &error)) {
    std::fprintf(stderr, "zentrixd: %s\n%s", error.c_str(), config.refused_in_file ? "" : zentrixd::usage().c_str());
    return 2;
  }
  if (config.help) {
    std::fputs(zentrixd::usage().c_str(), stdout);
    return 0;
  }
  if (config.version) {
    std::puts("zentrixd " OMRA_VERSION);
    return 0;
  }
  uint32_t address = 0;
  if (!trl::parse_dotted_address(config.address.c_str(), &address)) {
    std::fprintf(stderr, "zentrixd: the address must be a dotted IPv4 address: %s\n", config.address.c_str());
    return 2;
  }
  zentrixd::set_echo_mode(config.scenario.kind == zentrixd::ScenarioKind::kEcho);
  trl::rpi_register_group(trl::trlrpi_group());
  trl::rpi_register_group(trl::dbirpi_group());
  trl::socket_set_server_address(address);

  if (pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);

  const trl::TransportOps &ops = trl::socket_transport();
  std::string service = "#" + std::to_string(config.port);
  trl::tp_endpoint listening = -1;
  uint16_t max_length = 0;
  if (ops.tp_listen(service.data(), &listening, &max_length) != 0) {
    std::fprintf(stderr, "zentrixd: cannot listen on %s:%d (see the ipc log)\n", config.address.c_str(), config.port);
    return 1;
  }
  std::printf("zentrixd listening on %s:%d\n", config.address.c_str(), trl::socket_local_port(listening));
  std::fflush(stdout);

  pid_t dispatcher = getpid();
  for (;;) {
    pollfd fds[2] = {{listening, POLLIN, 0}, {g_signal_pipe[0], POLLIN, 0}};
    int ready = poll(fds, 2, 1000);
    reap_sessions(config);
    if (ready < 0 && errno != EINTR) break;
    if (fds[1].revents) break;
    if (ready <= 0 || !(fds[0].revents & POLLIN)) continue;
    trl::tp_endpoint endpoint = -1;
    if (ops.tp_accept(listening, &endpoint) != 0) continue;
    if (static_cast<int>(g_sessions.size()) >= config.max_connections) {
      // A client beyond the cap learns at once that it is not served, rather than waiting in the queue.
      if (config.log) std::fprintf(stderr, "zentrixd: %d clients are served; one more was disconnected\n",
                                   config.max_connections);
      ops.tp_close(endpoint);
      continue;
    }
    pid_t child = fork();
    if (child == 0) {
      // The session dies with the dispatcher.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != dispatcher) _exit(1);
      signal(SIGTERM, SIG_DFL);
      errno = 0;  // the session's log entries show its own errors, not the dispatcher's last one
      // The server keeps one log: the sessions write their entries into the dispatcher's file.
      trl::ipc_log_use_pid(dispatcher);
      // A client that does not log in in time is let go: the alarm ends the session process, and the
      // login's success stops it (Session::answer_login).
      if (config.login_timeout_seconds > 0) alarm(static_cast<unsigned>(config.login_timeout_seconds));
      ops.tp_close(listening);
      int status;
      {
        zentrixd::Session session(config, ops, endpoint, max_length);
        status = peer_left_quietly(endpoint.handle) ? 0 : session.run();
      }
      std::fflush(stderr);
      _exit(status);
    }
    if (child > 0) g_sessions.push_back(child);
    ops.tp_close(endpoint);  // the session has its own copy
  }
  ops.tp_close(listening);
  // Sessions end with the dispatcher.
  for (pid_t session : g_sessions) kill(session, SIGTERM);
  for (pid_t session : g_sessions) waitpid(session, nullptr, 0);
  return 0;
}
