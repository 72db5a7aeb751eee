// portico ping: log in to a server, ping it and disconnect.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "cli.h"
#include "commands.h"
#include "remote.h"
#include "transfer.h"
#include "trlipc.h"

namespace portico {

const char kPingHelp[] =
    "usage: portico ping --server HOST --port PORT --service SERVICE --user USER\n"
    "                    [--password-stdin] [--debug]\n"
    "\n"
    "Logs in to a Zentrix server through TRLIPC (trlrpi_connect, following the server's reconnect),\n"
    "calls trlrpi_ping and disconnects, printing each step. The exit status is 0 only when all three\n"
    "succeed; a failure prints its code and the library's text.\n"
    "\n"
    "  --server HOST       host name or dotted address of the server's dispatcher\n"
    "  --port PORT         a port number (23341 or #23341) or a service name of /etc/services\n"
    "  --service SERVICE   the server-side service to log in to\n"
    "  --user USER         the user name\n"
    "  --password-stdin    read the password from the first line of standard input (passwords are\n"
    "                      never taken on the command line); without it the password is empty\n"
    "  --debug             write TRLIPC's event and packet dumps to ipc<pid>.log in the current folder\n";

// Lengths are checked, then the password is read, then connect, ping and disconnect run in turn.
// Disconnect runs even when the ping fails; a failed connect stops everything.
int run_ping(const PingOptions &options) {
  // The connect request cuts what does not fit its fields; a cut name would reach another server or user.
  for (const auto &[option, text] : {std::pair{"server", &options.server}, {"port", &options.port},
                                     {"service", &options.service}, {"user", &options.user}}) {
    // The first option too long for its field ends the command as a usage error, before any
    // password is read or connection is attempted.
    if (std::string too_long = option_too_long(option, *text); !too_long.empty()) return usage_error("ping", too_long);
  }
  std::string password;
  if (options.password_stdin && !read_password_line(&password)) {
    std::fprintf(stderr, "portico: no password on standard input\n");
    return 1;
  }
  int debug = options.debug ? 1 : 0;
  rpi_connect_info info = make_connect_info(options.server, options.port, options.service, options.user, password, debug);
  // The local copy is overwritten once it has been put into info. info's own password field is
  // cleared straight after the connect call, whatever its result.
  password.assign(password.size(), '\0');

  std::printf("Connecting to %s port %s as %s (service %s) ...\n", info.server, info.port, info.user, info.service);
  std::fflush(stdout);
  int instance = -1;
  char *message = nullptr;
  Stopwatch connect_time;
  // The message may be set on success or failure, and is released with memory_null_no_len on both
  // paths.
  int result = trlrpi_connect(&info, &instance, &message);
  std::memset(info.password, 0, sizeof info.password);
  long long ms = connect_time.elapsed_ms();
  // On a failed connect there is no instance, so neither ping nor disconnect is attempted.
  if (result != 0) {
    std::printf("trlrpi_connect failed after %lld ms: %s\n", ms, describe_failure(result).c_str());
    if (message && *message) std::printf("  server message: %s\n", message);
    memory_null_no_len(&message);
    return 1;
  }
  std::printf("trlrpi_connect: connected in %lld ms (instance %d)\n", ms, instance);
  if (message && *message) std::printf("  server message: %s\n", message);
  memory_null_no_len(&message);

  Stopwatch ping_time;
  int ping = trlrpi_ping(&instance);
  ms = ping_time.elapsed_ms();
  if (ping != 0) {
    std::printf("trlrpi_ping failed after %lld ms: %s\n", ms, describe_failure(ping).c_str());
  } else {
    std::printf("trlrpi_ping: answered in %lld ms\n", ms);
  }

  Stopwatch disconnect_time;
  int closed = trlrpi_disconnect(&instance);
  ms = disconnect_time.elapsed_ms();
  if (closed != 0) {
    std::printf("trlrpi_disconnect failed after %lld ms: %s\n", ms, describe_failure(closed).c_str());
  } else {
    std::printf("trlrpi_disconnect: disconnected in %lld ms\n", ms);
  }
  // The pid is cut to a signed 16-bit value, so pid 40000 shows as ipc-25536.log and pid 70000 as
  // ipc4464.log.
  if (debug) std::printf("TRLIPC's dumps are in ipc%d.log\n", static_cast<int>(static_cast<int16_t>(getpid())));
  // Connect has already succeeded here, so 0 needs only the ping and the disconnect to have
  // succeeded.
  return ping == 0 && closed == 0 ? 0 : 1;
}

}  // namespace portico
