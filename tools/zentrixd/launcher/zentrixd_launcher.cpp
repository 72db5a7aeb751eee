// Starting and stopping zentrixd as a child process.
#include "zentrixd_launcher.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char **environ;

namespace zentrixd {
namespace {

constexpr int kStartTimeoutMs = 10000;
constexpr int kPollStepMs = 100;
constexpr char kListeningLine[] = "zentrixd listening on ";

// The first line the server writes on out, read with a time limit so that a server that hangs cannot
// hang its starter. Empty when none arrived in time.
std::string first_line(int out) {
  std::string line;
  for (int waited = 0; waited < kStartTimeoutMs;) {
    pollfd p{out, POLLIN, 0};
    int ready = ::poll(&p, 1, kPollStepMs);
    if (ready == 0) {
      waited += kPollStepMs;
      continue;
    }
    if (ready < 0 && errno == EINTR) continue;
    char c;
    if (ready < 0 || ::read(out, &c, 1) != 1) break;
    if (c == '\n') return line;
    line += c;
  }
  return "";
}

int port_of(const std::string &line) {
  if (line.rfind(kListeningLine, 0) != 0) return 0;
  size_t colon = line.rfind(':');
  return colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
}

}  // namespace

Launcher::~Launcher() { stop(); }

bool Launcher::start(const std::string &program, const std::vector<std::string> &options, std::string *error,
                     const std::string &stderr_path) {
  stop();
  port_ = 0;
  log_.clear();
  stderr_path_ = stderr_path;
  std::vector<std::string> words = {program, "--address", "127.0.0.1", "--port", "0"};
  words.insert(words.end(), options.begin(), options.end());
  std::vector<char *> argv;
  for (std::string &word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) {
    *error = std::string("cannot create a pipe: ") + std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  if (!stderr_path_.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
  }
  int rc = ::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    pid_ = -1;
    ::close(out[0]);
    *error = "cannot start " + program + ": " + std::strerror(rc);
    return false;
  }
  port_ = port_of(first_line(out[0]));
  ::close(out[0]);
  if (port_ <= 0) {
    stop();
    port_ = 0;
    *error = program + " did not say which port it listens on";
    return false;
  }
  return true;
}

int Launcher::stop(int timeout_ms) {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  // A server that does not end within the time limit is killed, so that a hung server cannot hang
  // whoever stops it.
  int status = 0;
  pid_t done = 0;
  // Short naps first: a server ends within a few milliseconds of its SIGTERM.
  for (int waited = 0, nap = 1; done == 0 && waited < timeout_ms; waited += nap, nap = std::min(2 * nap, kPollStepMs)) {
    done = ::waitpid(pid_, &status, WNOHANG);
    if (done < 0 && errno == EINTR) done = 0;
    if (done == 0) ::poll(nullptr, 0, nap);
  }
  if (done == 0) {
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
  if (!stderr_path_.empty()) {
    if (FILE *err = std::fopen(stderr_path_.c_str(), "r")) {
      char buffer[4096];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, err)) > 0) log_.append(buffer, n);
      std::fclose(err);
    }
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace zentrixd
