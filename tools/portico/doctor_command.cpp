// portico doctor: which step of a connection fails, and what to do about it.
#include <cstdio>
#include <string>

#include "cli.h"
#include "commands.h"
#include "doctor_output.h"
#include "remote.h"
#include "store.h"

namespace portico {

const char kDoctorHelp[] =
    "usage: portico doctor NAME [--system] [--json]\n"
    "       portico doctor --server HOST --port PORT --service SERVICE --user USER [--password-stdin] [--json]\n"
    "\n"
    "Finds out, step by step, why a connection does not work. Runs the steps of a connection one at a\n"
    "time with TRLIPC's own code and prints one line for each: what it did, how long it took and what came\n"
    "of it. The steps: the stored connection read and checked; the host name resolved; a service name\n"
    "resolved to a port (and which file said so); the TCP connection to the dispatcher; the login and the\n"
    "server's answer; the reconnect to the session port the server names (TRLIPC waits 3 seconds before\n"
    "each of up to 47 attempts; the waits are shown); the engine started and stopped; the client's and the\n"
    "server's versions; a few pings; the disconnect; and last Portico's connection test, the one\n"
    "'portico test' runs. At the first step that fails doctor stops and says what to try. The password is\n"
    "used for the login and never shown.\n"
    "\n"
    "Exit status: 0 when every step passed, 1 when one failed, 2 for a mistake on the command line.\n"
    "\n"
    "  NAME                a stored connection: yours, else the system's\n"
    "  --system            only a system connection\n"
    "  --server HOST       without a stored connection: the server's host name or dotted address\n"
    "  --port PORT         its dispatcher's port: a number (23341 or #23341) or a service name\n"
    "  --service SERVICE   the server-side service to log in to\n"
    "  --user USER         the user name\n"
    "  --password-stdin    read the password from the first line of standard input\n"
    "  --json              the same steps as one JSON document on standard output\n";

int run_doctor(const std::vector<std::string> &args) {
  OptionSpec spec{{"server", "port", "service", "user"}, {"password-stdin", "json", "system"}, {}, 0, 1,
                  "a connection name"};
  ParsedArgs parsed;
  std::string error;
  if (!parse_args(args, spec, &parsed, &error)) return usage_error("doctor", error);
  if (parsed.help) {
    std::fputs(kDoctorHelp, stdout);
    return 0;
  }
  DoctorTarget target;
  bool given = parsed.has("server") || parsed.has("port") || parsed.has("service") || parsed.has("user") ||
               parsed.flag("password-stdin");
  if (parsed.words.empty() == !given) {
    return usage_error("doctor", parsed.words.empty() ? "a connection name, or --server, --port, --service and --user"
                                                      : "a connection name or --server, not both");
  }
  if (!given) {
    target.stored = true;
    target.name = parsed.words[0];
    if (parsed.flag("system")) target.scope = Scope::System;
  } else {
    if (parsed.flag("system")) return usage_error("doctor", "--system is for a stored connection");
    for (const char *required : {"server", "port", "service", "user"}) {
      if (parsed.value(required).empty()) return usage_error("doctor", std::string("--") + required + " is required");
    }
    target.server = parsed.value("server");
    target.port = parsed.value("port");
    target.service = parsed.value("service");
    target.user = parsed.value("user");
    if (parsed.flag("password-stdin") && !read_password_line(&target.password)) {
      return failure("no password on standard input");
    }
  }
  int status = run_doctor_and_report(target, parsed.flag("json"));
  target.password.assign(target.password.size(), '\0');
  return status;
}

}  // namespace portico
