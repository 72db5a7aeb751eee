// portico test: the connection test of a stored connection.
#include <cstdio>
#include <string>

#include "cli.h"
#include "commands.h"
#include "connection_test.h"
#include "store.h"

namespace portico {

const char kTestHelp[] =
    "usage: portico test NAME [--system|--user]\n"
    "\n"
    "Tests a stored connection: loads it with its variables and logs in to its server through TRLIPC,\n"
    "starts and stops the server's engine and disconnects (Portico's connection test, the one the\n"
    "dialogs use). While the runtime waits (it sleeps 3 seconds before it reconnects to the session\n"
    "port a server names) the seconds are counted. The exit status is 0 only when the test succeeded;\n"
    "otherwise the server's or the library's text is printed. NAME is looked up in your connections,\n"
    "then in the system connections.\n"
    "\n"
    "  --system   only a system connection\n"
    "  --user     only one of your own connections\n";

// The connection is read only to print its summary; test_stored_connection loads it again from the
// hive and the stored name. The result is 0 on success and otherwise whatever failure returns.
int run_test(const TestOptions &options) {
  bool system = false;
  std::string stored_name;
  ConnectionDoc doc;
  StoreResult found = find_and_read_connection(options.name, options.scope, &system, &stored_name, &doc);
  if (!found.ok()) return failure(found.message);

  std::printf("Testing %s connection '%s': server %s, port %s, service %s, user %s ...\n", hive_name(system),
              stored_name.c_str(), doc.server.c_str(), doc.port.c_str(), doc.service.c_str(), doc.user.c_str());
  // Flushing here puts the summary out before test_stored_connection writes its own lines with the
  // "  " prefix.
  std::fflush(stdout);
  TestOutcome outcome = test_stored_connection(system, stored_name, "  ");
  if (outcome.passed) {
    std::printf("The connection test succeeded (%lld ms).\n", outcome.ms);
    return 0;
  }
  std::printf("The connection test failed (%lld ms).\n", outcome.ms);
  // Flushed so the failed line is out before failure's message.
  std::fflush(stdout);
  // An empty outcome text is replaced, so a failed test never reports an empty reason.
  return failure(outcome.text.empty() ? "the connection test failed without a message" : outcome.text);
}

}  // namespace portico
