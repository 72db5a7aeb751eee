// Runs Portico's connection test on a stored connection and shows, while the runtime waits (before it
// reconnects to the session port the server names, or for the engine to start), that it is waiting,
// with the seconds counting. Shared by `portico test` and `portico demo`.
#pragma once

#include <string>

namespace portico {

struct TestOutcome {
  bool passed = false;   // TestConnectionInformation gave 1
  std::string text;      // on failure: the server's or the library's text, or why it could not be read
  long long ms = 0;      // how long the test took
};

// Loads the connection stored_name of the hive with Portico's loader and tests it. indent goes in
// front of every progress line.
TestOutcome test_stored_connection(bool system, const std::string &stored_name, const std::string &indent);

}  // namespace portico
