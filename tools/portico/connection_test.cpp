// The connection test of portico's commands, on CConnectInfo::TestConnectionInformation.
#include "connection_test.h"

#include <unistd.h>

#include <cstdio>

#include "portico/connect_info.h"
#include "portico/registry_store.h"
#include "remote.h"
#include "store.h"

namespace portico {
namespace {

// What the progress report shows; it runs on this thread while Portico's worker waits.
struct ProgressLine {
  // Put in front of each progress line; the caller chooses it.
  std::string indent;
  // On a terminal one line is rewritten in place with "\r"; otherwise each second gets a line of
  // its own.
  bool terminal = false;
  // The phase last shown; a different phase ends the open line and restarts the count.
  int phase = 0;
  // The last whole second printed, so that several reports in one second print once.
  long shown_seconds = 0;
  bool open_line = false;  // a terminal line that the next report rewrites
};

// Any phase that is neither connecting nor starting the engine is shown as the wait for the engine
// to stop.
const char *waiting_for(int phase) {
  switch (phase) {
    case PORTICO_TEST_CONNECTING: return "waiting for the server (login, and the reconnect to its session port)";
    case PORTICO_TEST_STARTING_ENGINE: return "waiting for the server's engine to start";
    default: return "waiting for the server to stop its engine";
  }
}

// Passed to TestConnectionInformation with the ProgressLine as context. Whole seconds come from
// integer division, e.g. 2500 ms gives 2; under one second nothing is shown.
void report(int phase, long elapsed_ms, void *context) {
  auto *line = static_cast<ProgressLine *>(context);
  long seconds = elapsed_ms / 1000;
  if (seconds < 1) return;  // a quick step needs no progress
  if (phase != line->phase) {
    if (line->open_line) std::fputs("\n", stdout);
    line->open_line = false;
    line->phase = phase;
    line->shown_seconds = 0;
  }
  if (seconds == line->shown_seconds) return;
  line->shown_seconds = seconds;
  if (line->terminal) {
    std::printf("\r%s%s: %ld s", line->indent.c_str(), waiting_for(phase), seconds);
    line->open_line = true;
  } else {
    std::printf("%s%s: %ld s\n", line->indent.c_str(), waiting_for(phase), seconds);
  }
  std::fflush(stdout);
}

}  // namespace

TestOutcome test_stored_connection(bool system, const std::string &stored_name, const std::string &indent) {
  TestOutcome outcome;
  CConnectInfo info;
  LoadConnectInfo(hive_of(system), stored_name.c_str(), info, PORTICO_CONNECTION_STORE);

  ProgressLine line;
  line.indent = indent;
  line.terminal = ::isatty(STDOUT_FILENO) != 0;
  CString text;
  Stopwatch time;
  // Passed 1 means passed; the library writes its text into text, and report receives &line as its
  // context.
  outcome.passed = info.TestConnectionInformation(&text, report, &line, 100) == 1;
  outcome.ms = time.elapsed_ms();
  // Ends a rewritten terminal line so that what is printed next starts on a fresh line.
  if (line.open_line) std::fputs("\n", stdout);
  std::fflush(stdout);
  outcome.text = text.str();
  return outcome;
}

}  // namespace portico
