// portico doctor: runs the steps of a connection one at a time with the runtime's own code for each,
// times them, stops at the first that fails and says what to try. The steps, in order:
//
//   connection       the stored connection read (or the given one taken) and its fields checked
//   host             the host name resolved (the addresses; a dotted address is used as it is)
//   service-port     the port's service name resolved, and which file said so (only for a name)
//   dispatcher       the TCP connection to the dispatcher's port
//   login            the login, with the server's answer
//   session          the reconnect to the session port the server names, after the runtime's waits
//   engine           the server's engine started and stopped
//   versions         the client's and the server's versions and whether they go together
//   ping             the round trip of a few pings
//   disconnect       the channel closed with a stop message
//   connection-test  Portico's connection test, the one 'portico test' runs, so that doctor and test
//                    never disagree about whether the connection works
//
// The report comes as text (one line a step, the hint under the failed one) or as one JSON document.
// The password is used for the login and never appears in either.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "store.h"

namespace portico {

// The connection to examine: a stored one by name, or one given field by field.
struct DoctorTarget {
  bool stored = false;
  // A stored connection: its name and where to look for it.
  std::string name;
  Scope scope = Scope::Any;
  // A given connection: the port is a number (23341 or #23341) or a service name.
  std::string server, port, service, user, password;
};

struct DoctorStep {
  std::string id;      // one of the step names above
  std::string action;  // what the step does, for a person
  bool passed = false;
  long long ms = 0;
  std::string result;  // what came of it, one line
  std::string hint;    // what to try, when the step failed
  nlohmann::ordered_json details = nlohmann::ordered_json::object();  // the same, for scripts
};

struct DoctorReport {
  std::string subject;  // doctor_subject of the target
  nlohmann::ordered_json connection = nlohmann::ordered_json::object();
  std::vector<DoctorStep> steps;
  bool passed() const { return !steps.empty() && steps.back().passed; }
};

// What a running doctor tells its caller, so that a person sees each step as it ends and sees that a
// long wait is a wait.
class DoctorObserver {
 public:
  virtual ~DoctorObserver() = default;
  virtual void step_started(const DoctorStep &step) {}
  virtual void step_finished(const DoctorStep &step) {}
  // A step waits (the reconnect's waits, the connection test). A milestone (a wait begins, an attempt
  // failed, the connection test moves on) is worth a line of its own; the other reports only count the
  // seconds.
  virtual void waiting(const DoctorStep &step, const std::string &text, bool milestone) {}
};

// Runs the steps against the target until one fails. The observer may be null.
DoctorReport diagnose_connection(const DoctorTarget &target, DoctorObserver *observer);

// Which connection the doctor examines, for a person: "the stored connection 'Sales'", "the
// connection to db1 port 23341".
std::string doctor_subject(const DoctorTarget &target);

// The header line, one step's line, and the closing lines (the hint of a failed step, the verdict);
// the text report is the header, every step's line and the closing lines.
std::string doctor_header(const std::string &subject);
std::string doctor_step_line(const DoctorStep &step);
std::string doctor_closing(const DoctorReport &report);
std::string doctor_text(const DoctorReport &report);

// The report as one JSON document: the connection, whether it passed, the failed step and its hint,
// and every step that ran.
nlohmann::ordered_json doctor_json(const DoctorReport &report);

// 0 when every step passed, 1 when one failed.
inline int doctor_exit_status(const DoctorReport &report) { return report.passed() ? 0 : 1; }

}  // namespace portico
