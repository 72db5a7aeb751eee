// portico doctor: which step of a connection fails, and what to do about it.
#include <strings.h>

#include <string>

#include "cli.h"
#include "commands.h"
#include "doctor_output.h"
#include "remote.h"
#include "store.h"

namespace portico {

// Printed as it stands by 'portico help doctor' and 'portico --help doctor', which look a command
// up by name and write its help to standard output.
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

int run_doctor(const DoctorOptions &options) {
  DoctorTarget target;
  // A non-empty name marks the target as a stored connection; the server, port, service and user
  // fields are copied either way, so the target always carries whatever was given on the command
  // line.
  target.stored = !options.name.empty();
  target.name = options.name;
  target.scope = options.scope;
  target.server = options.server;
  target.port = options.port;
  target.service = options.service;
  target.user = options.user;
  // Without --password-stdin the password stays empty; with it, a missing line ends the command
  // before any step runs or any output is written.
  if (options.password_stdin && !read_password_line(&target.password)) {
    return failure("no password on standard input");
  }
  int status = run_doctor_and_report(target, options.json);
  // The status is kept first so that the password bytes can be wiped in place once the report is
  // done; explicit_bzero, unlike a plain memset, is not dropped as a dead store by the optimizer.
  explicit_bzero(target.password.data(), target.password.size());
  return status;
}

}  // namespace portico
