// portico doctor: the steps of a connection one at a time, their report and hints.
#include "doctor.h"

#include <arpa/inet.h>
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "portico/connect.h"
#include "portico/connect_info.h"
#include "portico/registry_store.h"
#include "remote.h"
#include "transport/connect_steps.h"
#include "trlipc.h"

namespace portico {
namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

// The number of round trips the ping step times; their median and slowest are reported.
constexpr int kPings = 5;
// What the connect request and trlrpi_connect keep of each text: the server and port fields hold 100
// characters, and every login field (service, user, password, path) 49 and its terminator.
constexpr size_t kAddressCharacters = 100;
constexpr size_t kLoginFieldCharacters = 49;
// The upper bound for a port number written after '#' in field_problems. Zero is rejected too, so
// accepted ports run from 1 to 65535.
constexpr int kHighestPort = 65535;

// Wraps a name in single quotes for messages, e.g. Sales becomes 'Sales'.
std::string in_quotes(const std::string &text) { return "'" + text + "'"; }

// Formats an IPv4 address held in network byte order as dotted text, such as 192.0.2.10. The
// buffer starts as "?" so that a conversion which writes nothing still leaves something printable.
std::string dotted(uint32_t network_address) {
  char text[INET_ADDRSTRLEN] = "?";
  in_addr a{};
  a.s_addr = network_address;
  inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

// Turns milliseconds into seconds with one decimal for messages: 2500 gives "2.5 s" and 10000
// gives "10.0 s".
std::string seconds(long long ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ms) / 1000.0);
  return text;
}

// Formats a ping time with three decimals: 0.4567 gives "0.457 ms".
std::string milliseconds(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f ms", ms);
  return text;
}

// A TRLIPC result as its code: the last error's code for a reported failure.
int code_of(int result) {
  // Any result other than IPC_REPORTED already is the code. A reported failure keeps its code in
  // TRLIPC's last error, which is read here without a text buffer.
  if (result != IPC_REPORTED) return result;
  int code = 0;
  trlrpi_get_last_error(nullptr, &code);
  return code;
}

// What a failed TCP connect's system error number means for a person.
std::string connect_outcome(int error_number) {
  // A short word stored as a step's outcome detail. A 0 means no system error was recorded for the
  // attempt, and it reads the same as an unknown number.
  switch (error_number) {
    case 0: return "failed";
    case ECONNREFUSED: return "refused";
    case ETIMEDOUT: return "timed out";
    case EHOSTUNREACH:
    case ENETUNREACH: return "unreachable";
    default: return "failed";
  }
}

// The one-line result for a failed TCP attempt. The attempt's port is in network byte order, hence
// ntohs. An unreachable host is named without a port, and any other error number is spelled out
// with strerror.
std::string connect_failure(const ipc__connect_attempt &attempt) {
  std::string where = dotted(attempt.address) + " port " + std::to_string(ntohs(attempt.port));
  switch (attempt.error_number) {
    case ECONNREFUSED: return "refused: nothing listens on " + where;
    case ETIMEDOUT: return "timed out: " + where + " did not answer";
    case EHOSTUNREACH:
    case ENETUNREACH: return "unreachable: no route to " + dotted(attempt.address);
    case 0: return "failed before connecting";
    default: return "failed: " + where + ": " + std::strerror(attempt.error_number);
  }
}

// The steps share the run: the report being written, the observer, the channel, the request.
class Run {
 public:
  // Run keeps raw pointers, so the report and the observer must outlive it. The observer may be
  // null and is checked before every call.
  Run(DoctorReport *report, DoctorObserver *observer) : report_(report), observer_(observer) {}

  // Each begin appends a step to the report's vector and restarts the step clock. A reference
  // returned here or by current() is therefore good only until the next begin.
  DoctorStep &begin(const std::string &id, const std::string &action) {
    DoctorStep step;
    step.id = id;
    step.action = action;
    report_->steps.push_back(std::move(step));
    start_ = Clock::now();
    if (observer_) observer_->step_started(current());
    return current();
  }
  // The running step is always the last one in the report, because steps run one at a time and
  // each starts by appending.
  DoctorStep &current() { return report_->steps.back(); }

  // pass and fail return the step's outcome, so a step method can end with return run_.pass(...)
  // and run()'s chain stops on false.
  bool pass(const std::string &result) { return finish(true, result, ""); }
  bool fail(const std::string &result, const std::string &hint) { return finish(false, result, hint); }

  // Relays a progress text for the current step. The milestone flag tells the observer whether the
  // text deserves a line of its own.
  void waiting(const std::string &text, bool milestone) {
    if (observer_) observer_->waiting(current(), text, milestone);
  }

 private:
  // Completes the current step, timed in whole milliseconds from its begin. The observer hears of
  // it only after every field is set.
  bool finish(bool passed, const std::string &result, const std::string &hint) {
    DoctorStep &step = current();
    step.passed = passed;
    step.ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
    step.result = result;
    step.hint = hint;
    if (observer_) observer_->step_finished(step);
    return passed;
  }

  DoctorReport *report_;
  DoctorObserver *observer_;
  // Set by each begin and read by finish.
  Clock::time_point start_;
};

// One doctor run: the connection info, the connect request made from it, and the channel once open.
class Doctor {
 public:
  // target_ is held by reference, so the target must outlive the Doctor; diagnose_connection keeps
  // both alive for the whole run.
  Doctor(const DoctorTarget &target, DoctorReport *report, DoctorObserver *observer)
      : target_(target), report_(report), run_(report, observer) {}

  ~Doctor() {
    // A step that failed after the channel opened leaves it to be closed here.
    if (instance_ >= 0 && trlrpi_disconnect(&instance_) != 0) ipc_diskumbobulate(instance_);
    // Wipes the connect request after any disconnect, because it holds the login fields copied
    // from the connection, the password among them.
    explicit_bzero(&request_, sizeof request_);
  }

  // Runs the steps in order and stops at the first whose method returns false, so the report's
  // last step is either the connection test or the step that failed. The connect request is built
  // only after the connection step has checked the fields it is made from.
  void run() {
    report_->subject = doctor_subject(target_);
    if (!connection()) return;
    InfoToConnectRequest(info_, &request_);
    request_.protocol_selector = 0;  // the socket transport, as the connection test asks for
    if (!host()) return;
    // A port beginning with '#' is a number and needs no lookup. Any other port text is a service
    // name, which is resolved in its own step.
    if (request_.port[0] != '#' && !service_port()) return;
    // Short-circuit evaluation ends the chain at the first failure. Later steps rely on state that
    // earlier ones set: instance_ from dispatcher, reconnect_ from login, and address_ and port_
    // from host and service_port.
    if (!dispatcher() || !login() || !session() || !engine() || !versions() || !ping() || !disconnect()) return;
    // The connection test runs only after every separate step has passed, and its result ends the
    // report.
    connection_test();
  }

 private:
  // The stored connection read with Portico's loader, or the given one; then its fields checked.
  bool connection() {
    if (target_.stored) {
      run_.begin("connection", "read and check the stored connection " + in_quotes(target_.name));
      // The requested name is recorded first, so a failed lookup still leaves it in the report. On
      // success it is replaced by the name the store returned.
      report_->connection["name"] = target_.name;
      bool system = false;
      // find_connection sets system to say which store held the connection, and fills
      // stored_name_, the name used for loading and in hints.
      StoreResult found = find_connection(target_.name, target_.scope, &system, &stored_name_);
      if (!found.ok()) {
        // A store that could not be read is told apart from a name that is not there; only the
        // second case names the scopes searched.
        if (!found.missing()) return run_.fail(found.message, "The connection store could not be read: " + found.message);
        const char *where = target_.scope == Scope::System ? "the system connections"
                            : target_.scope == Scope::User ? "your connections"
                                                           : "your connections or the system connections";
        return run_.fail(std::string("there is no connection of that name in ") + where,
                         "'portico list' shows the stored connections: check the name, and --system or --user.");
      }
      report_->connection["name"] = stored_name_;
      report_->connection["store"] = hive_name(system);
      // Loads info_ from the store that held the connection, under the name that store returned.
      LoadConnectInfo(hive_of(system), stored_name_.c_str(), info_, PORTICO_CONNECTION_STORE);
    } else {
      run_.begin("connection", "check the connection given on the command line");
      // A port made only of digits is taken as a number and stored with '#': 23341 becomes #23341,
      // while a name such as dbsvc stays as it is. An empty port stays empty and is reported by
      // field_problems.
      bool digits = !target_.port.empty() && target_.port.find_first_not_of("0123456789") == std::string::npos;
      info_.m_strServer = target_.server.c_str();
      info_.m_strPortNumber = (digits ? "#" + target_.port : target_.port).c_str();
      info_.m_strService = target_.service.c_str();
      info_.m_strUser = target_.user.c_str();
      info_.m_strPassword = target_.password.c_str();
      // A connection given on the command line always uses the socket protocol.
      info_.m_strProtocol = "SOCKETS";
    }
    // The fields go into the report before they are checked, so a failed check still shows what
    // was examined. The password is reported only as empty or set.
    Json &c = report_->connection;
    c["server"] = info_.m_strServer.str();
    c["port"] = info_.m_strPortNumber.str();
    c["service"] = info_.m_strService.str();
    c["user"] = info_.m_strUser.str();
    c["password"] = info_.m_strPassword.IsEmpty() ? "empty" : "set";

    std::vector<std::string> problems = field_problems();
    // The list is stored even when it is empty, so scripts can always read it.
    run_.current().details["problems"] = problems;
    if (!problems.empty()) {
      std::string result;
      // Problems are joined with "; " into the one-line result, e.g. "no server; no user".
      for (const std::string &p : problems) result += (result.empty() ? "" : "; ") + p;
      std::string hint = target_.stored
                             ? "Correct the stored connection, e.g. 'portico edit " + stored_name_ +
                                   " --server HOST --port 23341 --service SERVICE --user USER'."
                             : "Give --server HOST, --port (a number such as 23341, or a service name), "
                               "--service SERVICE and --user USER.";
      return run_.fail(result, hint);
    }
    std::string result = "server " + info_.m_strServer.str() + ", port " + info_.m_strPortNumber.str() + ", service " +
                         info_.m_strService.str() + ", user " + info_.m_strUser.str() + ", password " +
                         (info_.m_strPassword.IsEmpty() ? "empty" : "set");
    // Connection variables are counted, not listed.
    if (!info_.Variables().empty()) result += ", " + std::to_string(info_.Variables().size()) + " variables";
    return run_.pass(result);
  }

  // Collects every problem instead of stopping at the first, so one run reports them all. Server,
  // service and user must not be empty; the password and path may be empty and are checked only
  // for length.
  std::vector<std::string> field_problems() const {
    std::vector<std::string> problems;
    // An empty value gives "no <name>". A value over the limit gives a note that only the first
    // limit characters are sent, e.g. a 60-character user against the limit of 49.
    auto require = [&](const CString &value, const char *name, size_t limit) {
      if (value.IsEmpty()) problems.push_back(std::string("no ") + name);
      else if (static_cast<size_t>(value.GetLength()) > limit)
        problems.push_back(std::string("the ") + name + " is longer than " + std::to_string(limit) +
                           " characters, and TRLIPC sends only the first " + std::to_string(limit));
    };
    require(info_.m_strServer, "server", kAddressCharacters);
    std::string port = info_.m_strPortNumber.str();
    if (port.empty()) {
      problems.push_back("no port");
    } else if (port.size() > kAddressCharacters) {
      problems.push_back("the port is longer than " + std::to_string(kAddressCharacters) + " characters");
    } else if (port[0] == '#') {
      std::string number = port.substr(1);
      // The check for at most 5 digits comes before stoi, so the conversion cannot overflow.
      // #23341 passes; #0 and #70000 fail the range; "#", #12a and #123456 fail before any
      // conversion.
      bool valid = !number.empty() && number.size() <= 5 && number.find_first_not_of("0123456789") == std::string::npos &&
                   std::stoi(number) >= 1 && std::stoi(number) <= kHighestPort;
      if (!valid) problems.push_back("the port " + in_quotes(port) + " is not # and a port number from 1 to 65535");
    } else if (port.find_first_not_of("0123456789") == std::string::npos) {
      // A digits-only port without '#' can reach here only from a stored connection, because
      // connection() adds the '#' to a port given on the command line.
      problems.push_back("the port " + in_quotes(port) + " is a bare number, which TRLIPC looks up as a service name " +
                         "(a port number is written #" + port + ")");
    }
    require(info_.m_strService, "service", kLoginFieldCharacters);
    require(info_.m_strUser, "user", kLoginFieldCharacters);
    if (static_cast<size_t>(info_.m_strPassword.GetLength()) > kLoginFieldCharacters)
      problems.push_back("the password is longer than " + std::to_string(kLoginFieldCharacters) +
                         " characters, and TRLIPC sends only the first " + std::to_string(kLoginFieldCharacters));
    if (static_cast<size_t>(info_.m_strPath.GetLength()) > kLoginFieldCharacters)
      problems.push_back("the path is longer than " + std::to_string(kLoginFieldCharacters) +
                         " characters, and TRLIPC sends only the first " + std::to_string(kLoginFieldCharacters));
    return problems;
  }

  bool host() {
    // The host name is copied out of the request's fixed field for messages and details.
    std::string host = request_.server;
    run_.begin("host", "resolve the host name " + in_quotes(host));
    ipc__host_addresses found;
    int rc = ipc__resolve_host(request_.server, &found);
    Json &d = run_.current().details;
    d["host"] = host;
    d["literal"] = found.literal != 0;
    d["addresses"] = Json::array();
    // The addresses are listed in the details even when the lookup failed, as many as the
    // resolver's count says.
    for (int i = 0; i < found.count; ++i) d["addresses"].push_back(dotted(found.address[i]));
    if (rc != 0) {
      d["error"] = found.error;
      return run_.fail(std::string("the name does not resolve: ") + found.error,
                       "Check the host name " + in_quotes(host) + " for mistakes, then the resolver: 'getent hosts " +
                           host + "' asks it the way TRLIPC does (the sources /etc/nsswitch.conf lists for hosts, " +
                           "usually /etc/hosts and then DNS). A dotted address such as 192.0.2.10 needs no lookup.");
    }
    // The first address is kept because it is the one connected to; dispatcher and session use it
    // in their messages and attempt reports.
    address_ = found.address[0];
    if (found.literal) return run_.pass("an address, used as it is (no lookup)");
    std::string list;
    for (int i = 0; i < found.count; ++i) list += (i ? ", " : "") + dotted(found.address[i]);
    return run_.pass(found.count > 1 ? list + " (TRLIPC connects to the first)" : list);
  }

  // Runs only for a port that is a name. On success port_ holds the number, so dispatcher does not
  // parse the text.
  bool service_port() {
    std::string name = request_.port;
    run_.begin("service-port", "look up the service name " + in_quotes(name) + " for tcp");
    ipc__service_port found;
    int rc = ipc__resolve_service(request_.port, &found);
    Json &d = run_.current().details;
    d["service"] = name;
    // The source names where the answer came from, and it is recorded on failure too.
    d["source"] = found.source;
    if (rc != 0) {
      return run_.fail("unknown: no tcp service of that name in " + std::string(found.source),
                       "Add the service to /etc/services (a line such as '" + name +
                           "  23341/tcp' with the dispatcher's port), or give the port number instead of the name (" +
                           (target_.stored ? "'portico edit " + stored_name_ + " --port 23341'" : "--port 23341") +
                           ").");
    }
    d["port"] = found.port;
    port_ = found.port;
    return run_.pass("port " + std::to_string(found.port) + " (from " + found.source + ")");
  }

  bool dispatcher() {
    // When no service lookup set port_, the port text is '#' followed by digits, so parsing from
    // the second character gives the number: #23341 gives 23341.
    if (port_ == 0) port_ = std::atoi(request_.port + 1);
    std::string where = dotted(address_) + " port " + std::to_string(port_);
    run_.begin("dispatcher", "connect to the dispatcher at " + where);
    // Opens the TCP channel from the request. On success instance_ identifies the channel for the
    // later steps and for the destructor.
    int rc = ipc__trlrpi_open(&request_, &instance_);
    ipc__connect_attempt attempt;
    // The last TCP attempt is read whatever the result, so a failure can be described by its
    // system error number.
    ipc__last_connect(&attempt);
    Json &d = run_.current().details;
    // When the attempt recorded no address or no port, the resolved address or the port worked out
    // above is shown instead. The attempt's port is in network byte order.
    d["address"] = dotted(attempt.address ? attempt.address : address_);
    d["port"] = attempt.port ? ntohs(attempt.port) : port_;
    if (rc == 0) {
      d["outcome"] = "reached";
      return run_.pass("reached: " + dotted(attempt.address) + " port " + std::to_string(ntohs(attempt.port)) +
                       " answered");
    }
    d["outcome"] = connect_outcome(attempt.error_number);
    d["code"] = code_of(rc);
    if (attempt.error_number) d["error"] = std::strerror(attempt.error_number);
    std::string host = request_.server;
    std::string hint;
    // The hint follows the system error. Refused means nothing listens; timed out points to a host
    // that is down or a firewall that drops connections; unreachable points to routing; anything
    // else gets the description of rc.
    switch (attempt.error_number) {
      case ECONNREFUSED:
        hint = "Nothing listens on port " + std::to_string(port_) + " of " + host +
               ". Is the Zentrix dispatcher running on that host, and is this its port? The server's administrator "
               "knows both.";
        break;
      case ETIMEDOUT:
        hint = where + " did not answer at all: the host may be down, or a firewall drops connections to port " +
               std::to_string(port_) + ". Check that " + host + " is the server and that port " +
               std::to_string(port_) + " may pass.";
        break;
      case EHOSTUNREACH:
      case ENETUNREACH:
        hint = "There is no route to " + dotted(address_) + ": check the network connection and the host's address.";
        break;
      default:
        hint = "The connection to the dispatcher failed (" + describe_failure(rc) + "). Check the server and port.";
    }
    // When the attempt recorded neither an address nor an error number, there is no TCP detail,
    // and the TRLIPC result is described instead.
    std::string result = attempt.address || attempt.error_number ? connect_failure(attempt) : "failed: " + describe_failure(rc);
    return run_.fail(result, hint);
  }

  bool login() {
    run_.begin("login", "log in to service " + in_quotes(request_.service) + " as user " + in_quotes(request_.user));
    char *reconnect = nullptr;
    char *message = nullptr;
    int32_t status = 0;
    // There are two separate outcomes: status is the server's verdict on the login, and rc is the
    // result of the exchange itself.
    int rc = ipc__trlrpi_login(&instance_, &request_, &reconnect, &status, &message);
    // Both texts are copied into strings before their pointers go to memory_null_no_len; a null
    // pointer reads as empty.
    std::string text = message ? message : "";
    reconnect_ = reconnect ? reconnect : "";
    memory_null_no_len(&reconnect);
    memory_null_no_len(&message);
    Json &d = run_.current().details;
    d["status"] = status;
    d["server_message"] = text;
    d["reconnect_text"] = reconnect_;
    // The server's refusal is checked before rc, so the report shows its status and message, which
    // say more.
    if (status != 0) {
      std::string said = text.empty() ? "no message" : "\"" + text + "\"";
      return run_.fail("refused with status " + std::to_string(status) + ": " + said,
                       "The server refused the login" + (text.empty() ? std::string(" without a message") : " and said " + said) +
                           "; check the user name, the password and the service " + in_quotes(request_.service) +
                           " with the server's administrator.");
    }
    if (rc != 0) {
      d["code"] = code_of(rc);
      return run_.fail("the login did not complete: " + describe_failure(rc),
                       "The dispatcher accepted the connection but the login exchange failed: is port " +
                           std::to_string(port_) + " the Zentrix dispatcher and not another program? TRLIPC's log " +
                           "file (ipc<pid>.log in this folder) has the details.");
    }
    std::string result = "accepted";
    if (!text.empty()) result += ": \"" + text + "\"";
    // A reconnect text of '#' and a port announces the session port, e.g. #23342 gives port 23342;
    // session() acts on the same test.
    if (!reconnect_.empty() && reconnect_[0] == '#') result += "; the session is to continue on port " + reconnect_.substr(1);
    return run_.pass(result);
  }

  // The reconnect's progress, told to the observer.
  struct SessionWait {
    Run *run;
    // The error number of the last failed attempt, or 0 while none has failed.
    int last_error = 0;
    // The attempt number of the last failed attempt; 0 means none failed.
    int attempts_made = 0;
    // The reconnect wait last reported, which the pass result shows.
    int delay_ms = 0;
    // The resolved address in network byte order and the session port as text, used only to
    // describe a failed attempt.
    uint32_t address;
    std::string port;
  };

  // The callback given to ipc__trlrpi_reconnect, with a SessionWait as context. A failed attempt
  // and the start of a wait (waited_ms of 0) are milestones. A report during a wait only counts
  // seconds: waited_ms 4500 of delay_ms 10000 shows "waited 4 s of 10 s".
  static void reconnect_progress(void *context, const ipc__reconnect_report *report) {
    auto *wait = static_cast<SessionWait *>(context);
    wait->delay_ms = report->delay_ms;
    std::string attempt = "attempt " + std::to_string(report->attempt) + " of " + std::to_string(report->attempts);
    if (report->failed) {
      wait->last_error = report->error_number;
      wait->attempts_made = report->attempt;
      // The port is put into network byte order because connect_failure reverses it with ntohs.
      ipc__connect_attempt failed{wait->address, htons(static_cast<uint16_t>(std::atoi(wait->port.c_str()))),
                                  report->error_number};
      wait->run->waiting(attempt + ": " + connect_failure(failed), true);
    } else if (report->waited_ms == 0) {
      wait->run->waiting("waiting " + seconds(report->delay_ms) + " before " + attempt + " (TRLIPC's reconnect wait)",
                         true);
    } else {
      wait->run->waiting(attempt + ": waited " + std::to_string(report->waited_ms / 1000) + " s of " +
                             std::to_string(report->delay_ms / 1000) + " s",
                         false);
    }
  }

  bool session() {
    // Without a reconnect text that starts with '#', the session stays on the dispatcher's
    // connection and the step passes without reconnecting.
    if (reconnect_.empty() || reconnect_[0] != '#') {
      run_.begin("session", "stay on the dispatcher's connection for the session");
      run_.current().details["reconnect_text"] = reconnect_;
      return run_.pass(reconnect_.empty() ? "the server named no session port"
                                          : "the reconnect text " + in_quotes(reconnect_) +
                                                " does not begin with #, so TRLIPC keeps the dispatcher's connection");
    }
    std::string port = reconnect_.substr(1);
    run_.begin("session", "reconnect to the session port " + port + " the server named");
    // The address and port travel in the context so the callback can describe failed attempts.
    SessionWait wait{&run_, 0, 0, 0, address_, port};
    auto start = Clock::now();
    int rc = ipc__trlrpi_reconnect(&instance_, &request_, reconnect_.c_str(), reconnect_progress, &wait);
    // The whole time spent reconnecting, waits included, shown in the failure message.
    long long waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    Json &d = run_.current().details;
    d["reconnect_text"] = reconnect_;
    d["port"] = std::atoi(port.c_str());
    if (rc == 0) {
      ipc__connect_attempt attempt;
      ipc__last_connect(&attempt);
      d["address"] = dotted(attempt.address);
      // attempts_made is the number of the last failed attempt, so the one that answered is the
      // next: if attempts 1 and 2 failed, success came on attempt 3.
      d["attempts"] = wait.attempts_made + 1;
      return run_.pass("reached: " + dotted(attempt.address) + " port " + port + " answered on attempt " +
                       std::to_string(wait.attempts_made + 1) + ", after TRLIPC's wait of " + seconds(wait.delay_ms));
    }
    d["attempts"] = wait.attempts_made;
    d["code"] = code_of(rc);
    if (wait.last_error) d["error"] = std::strerror(wait.last_error);
    ipc__connect_attempt last{address_, htons(static_cast<uint16_t>(std::atoi(port.c_str()))), wait.last_error};
    // If no failed attempt was reported, the reconnect failed before it tried to connect, and the
    // TRLIPC result is described instead.
    std::string result = wait.attempts_made > 0
                             ? "no connection in " + std::to_string(wait.attempts_made) + " attempts over " +
                                   seconds(waited) + "; the last one " + connect_failure(last)
                             : "failed: " + describe_failure(rc);
    return run_.fail(result, "The dispatcher answered on port " + std::to_string(port_) +
                                 " and accepted the login, but the session port " + port +
                                 " that the server named does not answer: a firewall probably lets port " +
                                 std::to_string(port_) + " through but not port " + port +
                                 ". Ask the server's administrator which session ports the server uses, and open "
                                 "them between this machine and " + std::string(request_.server) + ".");
  }

  bool engine() {
    run_.begin("engine", "start and stop the server's engine");
    // The request's debug and select-test levels reach the engine through these locals.
    int32_t debug = request_.debug_level;
    int32_t select_test = request_.select_test_level;
    int rc = trlrpi_init_engine(&instance_, &debug, &select_test);
    if (rc != 0) {
      int32_t code = 0;
      char *server_error = nullptr;
      // The server's own error text is preferred. When it cannot be fetched, the TRLIPC result is
      // described instead.
      std::string text = trlrpi_get_server_error(&instance_, &code, &server_error) == 0 && server_error
                             ? server_error
                             : describe_failure(rc);
      memory_null_no_len(&server_error);
      run_.current().details["server_error"] = text;
      return run_.fail("the engine did not start: " + text,
                       "The server accepted the login but could not start its engine; its own message says why, and "
                       "the server's log has more. Ask the server's administrator.");
    }
    // The started engine is stopped at once, and the step passes only if both the start and the
    // stop succeed.
    rc = trlrpi_stop_engine(&instance_);
    if (rc != 0) {
      run_.current().details["code"] = code_of(rc);
      return run_.fail("the engine started but did not stop: " + describe_failure(rc),
                       "The server started its engine but did not stop it on request; ask the server's administrator "
                       "to look at the server's log.");
    }
    return run_.pass("started and stopped");
  }

  bool versions() {
    run_.begin("versions", "compare the client's version with the server's");
    const char *client = nullptr;
    int32_t client_level = 0;
    // The client's version text and level go to the server in the in array, first as a string item
    // and then as an LW item.
    ipc__client_version(&client, &client_level);
    dyna_array *in = dyna_construct();
    dyna_array *out = dyna_construct();
    dyna_add_string(in, static_cast<int>(std::strlen(client)), client);
    dyna_add_data(in, LW, &client_level);
    int rc = trlrpi_validate_versions(&instance_, in, out);
    // Items in the answer are numbered from 1: the server's version string first, then its level.
    // Each is read only if it is present and has the expected type, so a short or odd answer
    // leaves "" and 0.
    std::string server = dyna_count(out) >= 1 && dyna_get_type(out, 1) == STR && dyna_get_data(out, 1)
                             ? static_cast<const char *>(dyna_get_data(out, 1))
                             : "";
    int32_t server_level = 0;
    if (dyna_count(out) >= 2 && dyna_get_type(out, 2) == LW && dyna_get_data(out, 2))
      std::memcpy(&server_level, dyna_get_data(out, 2), sizeof server_level);
    // Both arrays are destroyed once their values have been copied out.
    dyna_destroy(&in);
    dyna_destroy(&out);

    Json &d = run_.current().details;
    d["client_version"] = client;
    d["client_level"] = client_level;
    d["server_version"] = server;
    d["server_level"] = server_level;
    d["check"] = rc;
    // Trailing spaces are trimmed for display: "8.1   " gives "8.1". For an empty or all-space
    // text, npos + 1 wraps to 0, the result is empty, and the server is shown as unknown.
    std::string shown_server = server.substr(0, server.find_last_not_of(' ') + 1);
    std::string pair = "client " + std::string(client) + " (level " + std::to_string(client_level) + "), server " +
                       (shown_server.empty() ? "unknown" : shown_server) + " (level " + std::to_string(server_level) +
                       ")";
    d["compatible"] = rc == 0;
    // An rc from 0 to 3 is the check's verdict; any other value means the exchange itself failed
    // and is reported with its code.
    switch (rc) {
      case 0: return run_.pass(pair + ": compatible");
      case 1:
        return run_.fail(pair + ": not compatible, the client's level is above the server's",
                         "This client needs a server of level " + std::to_string(client_level) +
                             " or above; upgrade the server, or use a client of the server's level.");
      case 2:
        return run_.fail(pair + ": not compatible, the client is older than the server",
                         "Install the client version that goes with server " + shown_server + ".");
      case 3:
        return run_.fail(pair + ": not compatible, the server is older than the client",
                         "This client needs a newer server than " + shown_server +
                             "; upgrade the server, or use the client version that goes with it.");
      default:
        d["code"] = code_of(rc);
        return run_.fail("the version exchange failed: " + describe_failure(rc),
                         "The server did not answer the version check; its log may say why.");
    }
  }

  bool ping() {
    run_.begin("ping", "ping the server " + std::to_string(kPings) + " times");
    std::vector<double> times;
    // Each ping is timed on the steady clock, and the first failure ends the step, naming which
    // ping it was.
    for (int i = 0; i < kPings; ++i) {
      auto start = Clock::now();
      int rc = trlrpi_ping(&instance_);
      times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      if (rc != 0) {
        run_.current().details["code"] = code_of(rc);
        return run_.fail("ping " + std::to_string(i + 1) + " failed: " + describe_failure(rc),
                         "The server stopped answering during the session; its log may say why, and TRLIPC's log "
                         "(ipc<pid>.log in this folder) has the client's side.");
      }
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    // With 5 sorted times, index 2 is the middle one, the third fastest; the last sorted value is
    // the slowest.
    double median = sorted[sorted.size() / 2];
    double worst = sorted.back();
    Json &d = run_.current().details;
    d["count"] = kPings;
    d["median_ms"] = median;
    d["worst_ms"] = worst;
    return run_.pass(std::to_string(kPings) + " round trips, median " + milliseconds(median) + ", worst " +
                     milliseconds(worst));
  }

  bool disconnect() {
    run_.begin("disconnect", "disconnect with a stop message");
    // The channel counts as gone after this call whatever rc says, so the destructor does not
    // disconnect it again.
    int rc = trlrpi_disconnect(&instance_);
    instance_ = -1;  // closed, or withdrawn by the stub
    if (rc != 0) {
      run_.current().details["code"] = code_of(rc);
      return run_.fail("the disconnect failed: " + describe_failure(rc),
                       "The server did not answer the stop message; its log may say why.");
    }
    return run_.pass("disconnected");
  }

  // Portico's connection test, reporting its waits.
  struct TestWait {
    Run *run;
    // The phase of the previous report, 0 before any report arrives.
    int phase = 0;
  };

  // The callback given to TestConnectionInformation. Any phase other than connecting or starting
  // the engine is reported as the stopping phase. A report is a milestone when its phase differs
  // from the previous one, and the elapsed time is shown in whole seconds: 12500 ms shows as 12 s.
  static void test_progress(int phase, long elapsed_ms, void *context) {
    auto *wait = static_cast<TestWait *>(context);
    const char *what = phase == PORTICO_TEST_CONNECTING       ? "logging in (and reconnecting to the session port)"
                       : phase == PORTICO_TEST_STARTING_ENGINE ? "starting the server's engine"
                                                               : "stopping the engine and disconnecting";
    bool milestone = phase != wait->phase;
    wait->phase = phase;
    wait->run->waiting(std::string("connection test: ") + what + ", " + std::to_string(elapsed_ms / 1000) + " s",
                       milestone);
  }

  void connection_test() {
    run_.begin("connection-test", "run Portico's connection test (what 'portico test' runs)");
    CString text;
    TestWait wait{&run_};
    // The test runs on info_, not on the request. Only a result of 1 counts as passed, and the
    // test's message goes into the report only on failure.
    int passed = info_.TestConnectionInformation(&text, test_progress, &wait, 200);
    if (passed == 1) {
      run_.pass("passed");
      return;
    }
    run_.current().details["text"] = text.str();
    run_.fail("failed: " + text.str(),
              "Each step on its own passed, but the connection test failed with \"" + text.str() +
                  "\". Run doctor again: a server that allows one session at a time, or one that changed meanwhile, "
                  "gives this.");
  }

  const DoctorTarget &target_;
  DoctorReport *report_;
  Run run_;
  std::string stored_name_;
  // The connection's fields, from the store or the command line; request_ is built from them once
  // the connection step passes.
  CConnectInfo info_;
  // The connect request that every TRLIPC call uses, zero-filled until it is built.
  rpi_connect_info request_{};
  // The first resolved address, in network byte order.
  uint32_t address_ = 0;
  // The port number in host order; it stays 0 until service_port or dispatcher sets it.
  int port_ = 0;
  // The open channel, or -1 when none is open; the destructor disconnects a channel that is still
  // open.
  int instance_ = -1;
  // The reconnect text the login returned, which session reads.
  std::string reconnect_;
};

}  // namespace

DoctorReport diagnose_connection(const DoctorTarget &target, DoctorObserver *observer) {
  DoctorReport report;
  // The Doctor is a temporary, so its destructor closes any channel left open and wipes the
  // request before the report is returned.
  Doctor(target, &report, observer).run();
  return report;
}

std::string doctor_subject(const DoctorTarget &target) {
  // For a given connection the port appears as it was typed, without the '#' that connection() may
  // add.
  return target.stored ? "the stored connection " + in_quotes(target.name)
                       : "the connection to " + target.server + " port " + target.port;
}

std::string doctor_header(const std::string &subject) { return "Examining " + subject + ":\n"; }

std::string doctor_step_line(const DoctorStep &step) {
  char head[48];
  // The status is left-aligned in 6 columns and the time right-aligned in 6, so a passed 12 ms
  // step begins "  [ok]       12 ms  ".
  std::snprintf(head, sizeof head, "  %-6s %6lld ms  ", step.passed ? "[ok]" : "[FAIL]", step.ms);
  return head + step.action + ": " + step.result + "\n";
}

std::string doctor_closing(const DoctorReport &report) {
  if (report.passed()) return "Every step passed: the connection works.\n";
  // A run stops at its first failure, so when the report did not pass, its last step is the one
  // that failed, and its hint comes first.
  const DoctorStep &failed = report.steps.back();
  return "\nHint: " + failed.hint + "\n\nThe connection does not work: the step '" + failed.id + "' failed.\n";
}

std::string doctor_text(const DoctorReport &report) {
  std::string text = doctor_header(report.subject);
  for (const DoctorStep &step : report.steps) text += doctor_step_line(step);
  return text + doctor_closing(report);
}

nlohmann::ordered_json doctor_json(const DoctorReport &report) {
  Json document = Json::object();
  document["connection"] = report.connection;
  document["passed"] = report.passed();
  // failed_step and hint are JSON null when the run passed. A step's own hint key appears only
  // when that step failed.
  document["failed_step"] = report.passed() ? Json() : Json(report.steps.back().id);
  document["hint"] = report.passed() ? Json() : Json(report.steps.back().hint);
  Json steps = Json::array();
  for (const DoctorStep &step : report.steps) {
    Json s = Json::object();
    s["step"] = step.id;
    s["action"] = step.action;
    s["passed"] = step.passed;
    s["ms"] = step.ms;
    s["result"] = step.result;
    if (!step.passed) s["hint"] = step.hint;
    s["details"] = step.details;
    steps.push_back(std::move(s));
  }
  document["steps"] = std::move(steps);
  return document;
}

}  // namespace portico
