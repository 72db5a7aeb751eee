// zentrixd's configuration: listening address and port, accounts, reconnect, one scenario, logging.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zentrixd {

struct Account {
  std::string service;
  std::string user;
  std::string password;
};

// One fault at a time, applied to the first remote call after the login (message 20 and up) unless the
// scenario concerns the login itself. The table of scenarios: the name given to --scenario, its
// argument (given as NAME=ARG), the argument's name in the help, and the help line.
#define ZENTRIXD_SCENARIOS(X)                                                                                  \
  X(kRefuseLogin, "refuse-login", kOptionalNumber, "STATUS",                                                   \
    "the login is answered with STATUS (default 1203) and a server message")                                   \
  X(kReconnectText, "reconnect-text", kText, "TEXT", "the login's reconnect text is TEXT as given (e.g. \"5001\")") \
  X(kCloseInHeader, "close-in-header", kNoArgument, "", "the reply's first 5 bytes are sent, then the connection is closed") \
  X(kCloseInBody, "close-in-body", kNoArgument, "", "the header and 3 body bytes are sent, then the connection is closed") \
  X(kStopInstead, "stop-instead", kNoArgument, "", "a stop message is sent instead of the reply")                \
  X(kResendFirst, "resend-first", kNoArgument, "", "a resend request is sent first; the reply follows the client's resend") \
  X(kBadHeaderThenResend, "bad-header-then-resend", kNoArgument, "",                                           \
    "a header of length 5 (unreadable), then a resend request of our own")                                     \
  X(kOutOfSequence, "out-of-sequence", kNoArgument, "", "a reply of four parts whose second part is left out")  \
  X(kGarbageHeaders, "garbage-headers", kNoArgument, "", "six headers of length 5 instead of the reply")         \
  X(kWrongAck, "wrong-ack", kNoArgument, "", "the first part of a long request is answered with a reply, not an OK") \
  X(kWrongGroup, "wrong-group", kNoArgument, "", "the reply carries another group number")                       \
  X(kRequestFirst, "request-first", kOptionalNumber, "N",                                                      \
    "a request of message N (default 200) to the client before the reply")                                     \
  X(kReplySize, "reply-size", kNumber, "N", "function 27 replies with a message of N bytes in total")            \
  X(kDelay, "delay", kOptionalNumber, "MS", "every reply waits MS milliseconds (default 100)")                  \
  X(kEcho, "echo", kNoArgument, "",                                                                            \
    "every function answers with status = its message number, echoing its in arguments")

enum class ScenarioKind {
  kNone,  // no scenario: every call is answered as it should be
#define ZENTRIXD_SCENARIO_ENUM(kind, name, argument, argument_name, help) kind,
  ZENTRIXD_SCENARIOS(ZENTRIXD_SCENARIO_ENUM)
#undef ZENTRIXD_SCENARIO_ENUM
};

// What a scenario takes after "NAME=": nothing, a number that has a default, a number, or any text.
enum class ScenarioArgument { kNoArgument, kOptionalNumber, kNumber, kText };

struct ScenarioInfo {
  ScenarioKind kind;
  const char *name;
  ScenarioArgument argument;
  const char *argument_name;
  const char *help;
};

// Every scenario, in the table's order.
const ScenarioInfo *scenarios(int *count);

// The scenario called name, or null.
const ScenarioInfo *find_scenario(const std::string &name);

struct Scenario {
  std::string name;  // the table's name; empty for none
  std::string arg;
  bool has_arg = false;
  ScenarioKind kind = ScenarioKind::kNone;
  int number(int fallback) const;
};

struct Config {
  std::string address = "127.0.0.1";
  int port = 0;
  std::vector<Account> accounts;  // none: every login is accepted
  int32_t refused_status = 1203;  // login status of a wrong password
  bool reconnect = false;         // name a per-session port in the login reply
  Scenario scenario;
  bool log = false;               // one line per packet on standard error
  // A client that has not logged in this many seconds after it connected is disconnected (0: never).
  int login_timeout_seconds = 5;
  // At most this many clients are served at once; a client beyond them is disconnected at once.
  int max_connections = 128;
  bool help = false;              // --help: print the usage and exit
  bool version = false;           // --version: print the version and exit
  // Set with a refusal that concerns an accounts or config file (unreadable, open to others, a bad
  // line) rather than the command line: the usage would not help.
  bool refused_in_file = false;
  int32_t server_error_code = 0;  // what function 27 returns
  std::string server_error_text = "No server error.";
  std::string server_version = "5.3-AA    ";  // what function 23 of TRLRPI answers
  int32_t server_level = 1;
};

// Parses the command line (and the files of --config, whose lines are options without the leading
// "--", blank lines and lines starting with # ignored). The options take effect in the order given, a
// config file's where the file is named. false with *error set (one line) on a bad option; an unknown
// scenario's error names the known ones.
bool parse_options(int argc, char **argv, Config *config, std::string *error);

// The usage text, with the list of scenarios.
std::string usage();

}  // namespace zentrixd
