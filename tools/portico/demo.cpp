// portico demo: the road of one stored connection through Portico, against a zentrixd of its own.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "cli.h"
#include "commands.h"
#include "connection_test.h"
#include "portico/password.h"
#include "portico/connection.h"
#include "portico/management.h"
#include "odbc/data_source.h"
#include "remote.h"
#include "server.h"
#include "store.h"
#include "zentrixd_launcher.h"

namespace portico {
namespace {

// The demo account of the server and the connection that reaches it.
constexpr char kConnection[] = "Portico Demo";
// The account handed to zentrixd is built as service:user:password from these constants, so here
// it is DEMO:demo:demo.
constexpr char kService[] = "DEMO";
constexpr char kUser[] = "demo";
constexpr char kPassword[] = "demo";
// Must equal the number of step() calls in run_demo, seven, because every step header prints
// n/kSteps.
constexpr int kSteps = 7;

// Flushes stdout so the header is visible before a slow step such as the connection test runs.
void step(int n, const std::string &what) {
  std::printf("[%d/%d] %s\n", n, kSteps, what.c_str());
  std::fflush(stdout);
}

// Indented six spaces so the result sits under its step header; ms is the step's own elapsed time.
void outcome(const std::string &text, long long ms) {
  std::printf("      %s (%lld ms)\n", text.c_str(), ms);
  std::fflush(stdout);
}

// The driver the demo's data source names, as the driver's installation registers it.
constexpr char kDriverDescription[] = "TRLODBC (English) Driver 32";

// The user data sources as unixODBC's own tool lists them.
std::string odbcinst_user_sources() {
  // stderr is merged into the pipe, so odbcinst's error text lands in the output that step 4 can
  // quote when it fails.
  FILE *pipe = ::popen("odbcinst -q -s -h 2>&1", "r");
  // If the pipe cannot be opened the result is empty, which both callers treat as the data source
  // not being listed.
  if (!pipe) return "";
  std::string out;
  char chunk[256];
  while (std::fgets(chunk, sizeof chunk, pipe)) out += chunk;
  ::pclose(pipe);
  return out;
}

// A folder of its own for the demo's registry stores and unixODBC's files, removed at the end.
class TemporaryStores {
 public:
  // mkdtemp replaces the XXXXXX in place, so pattern then names the created folder. The
  // overwriting setenv calls that follow point both registry stores, odbc.ini and the ODBC system
  // ini folder into it. They must run before anything reads the registry or unixODBC's files.
  bool create(std::string *error) {
    std::string pattern = (std::filesystem::temp_directory_path() / "portico-demo-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      *error = std::string("cannot create a temporary folder: ") + std::strerror(errno);
      return false;
    }
    // dir_ is set only after mkdtemp succeeds, so the destructor removes nothing when creation
    // failed or create was never called, as in the --my-store case.
    dir_ = pattern;
    ::setenv("OMRA_USER_REGISTRY", (dir_ + "/user.db").c_str(), 1);
    ::setenv("OMRA_MACHINE_REGISTRY", (dir_ + "/machine.db").c_str(), 1);
    // unixODBC's files too, so that the demo's data source is registered in the demo's own odbc.ini.
    ::setenv("ODBCINI", (dir_ + "/odbc.ini").c_str(), 1);
    ::setenv("ODBCSYSINI", dir_.c_str(), 1);
    return true;
  }
  const std::string &dir() const { return dir_; }
  ~TemporaryStores() {
    if (dir_.empty()) return;
    // The error_code overload keeps the destructor from throwing; a folder that cannot be removed
    // is left behind silently.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

 private:
  std::string dir_;
};

}  // namespace

const char kDemoHelp[] =
    "usage: portico demo [--zentrixd PATH] [--no-reconnect] [--my-store]\n"
    "\n"
    "Shows the road of one connection through Portico against a simulated server of its own: starts\n"
    "zentrixd on a free loopback port with a demo account, stores a connection to it, lists the stored\n"
    "connections, registers the connection's data source and has unixODBC list it, tests the connection\n"
    "with Portico's connection test (login, the reconnect to the session port the server names after\n"
    "TRLIPC's 3-second wait, engine start and stop, disconnect), removes it with its data source and\n"
    "stops the server, printing each step, its result and its time. The connection and its data source\n"
    "are kept in a temporary store and odbc.ini of the demo's own unless --my-store is given. The exit\n"
    "status is 0 when every step succeeded.\n"
    "\n"
    "  --zentrixd PATH   the zentrixd program (default: $ZENTRIXD, or the one next to portico)\n"
    "  --no-reconnect    the server keeps the first connection (no session port, no 3-second wait)\n"
    "  --my-store        store the demo connection among your own connections (and remove it at the\n"
    "                    end); refused when a connection of its name exists there\n";

// Steps 1 and 2 return at once on failure. Steps 3 to 5 run only while ok stays true, and steps 6
// and 7 always run so the stored connection and the server are taken down. Exit status is 0 only
// when ok and a clean stop both hold.
int run_demo(const DemoOptions &options) {
  std::string error;
  bool reconnect = !options.no_reconnect;
  std::string program = options.zentrixd ? *options.zentrixd : find_zentrixd();

  // The stores are chosen before anything touches the registry.
  TemporaryStores stores;
  bool own_store = options.my_store;
  if (!own_store && !stores.create(&error)) return failure(error);
  if (own_store) {
    bool system = false;
    std::string stored_name;
    // With --my-store the demo refuses to run if the user store already has a connection of this
    // name, since step 6 would delete it. Any lookup failure other than missing also stops the
    // demo.
    StoreResult found = find_connection(kConnection, Scope::User, &system, &stored_name);
    if (found.ok()) return failure(std::string("a connection named '") + kConnection + "' exists in the user store");
    if (!found.missing()) return failure(found.message);
  }

  std::printf("Portico demo: one connection stored, listed, tested and removed, against the simulated Zentrix "
              "server.\n\n");
  step(1, "Starting " + program + " with the demo account " + kUser + " (service " + kService + ") ...");
  zentrixd::Launcher server;
  Stopwatch start_time;
  if (!server.start(program,
                    {"--account", std::string(kService) + ":" + kUser + ":" + kPassword, "--reconnect",
                     reconnect ? "on" : "off"},
                    &error)) {
    outcome("failed: " + error, start_time.elapsed_ms());
    return 1;
  }
  outcome("listening on 127.0.0.1:" + std::to_string(server.port()), start_time.elapsed_ms());

  ConnectionDoc doc;
  doc.name = kConnection;
  doc.server = "127.0.0.1";
  // The port number is stored with a leading "#", so a server on port 40123 is stored as "#40123".
  doc.port = "#" + std::to_string(server.port());
  doc.service = kService;
  doc.user = kUser;
  doc.protocol = "SOCKETS";
  // The password is stored only in scrambled form, as produced by EncrptConnectPwd.
  doc.scrambled_password = EncrptConnectPwd(kPassword);
  step(2, std::string("Storing the connection '") + kConnection + "' in " +
              (own_store ? "your user store" : "a temporary user store (" + stores.dir() + ")") + " ...");
  Stopwatch store_time;
  StoreResult stored = write_connection(doc, true);
  if (!stored.ok()) {
    outcome("failed: " + stored.message, store_time.elapsed_ms());
    return 1;
  }
  outcome("stored: server " + doc.server + ", port number " + doc.port + ", service " + doc.service + ", user " +
              doc.user + ", password scrambled",
          store_time.elapsed_ms());

  bool ok = true;
  step(3, "Listing the stored connections (OmraGetConnectionList) ...");
  Stopwatch list_time;
  OmraConnection **list = OmraGetConnectionList();
  int count = 0;
  std::string row;
  // The list is a null-terminated array of pointers, and a null list yields count 0. count
  // includes every record, but row is set only for the demo's name in the current-user hive.
  for (OmraConnection **record = list; record && *record; ++record, ++count) {
    const OmraConnection &r = **record;
    // Maps null string fields to empty strings so the comparison and concatenation never read a
    // null pointer.
    auto text = [](const char *t) { return std::string(t ? t : ""); };
    if (text(r.m_pszConnectName) == kConnection && r.m_hHive == HKEY_CURRENT_USER) {
      row = text(r.m_pszConnectName) + " (user): " + text(r.m_pszNodeName) + " " + text(r.m_pszPortNumber) + " " +
            text(r.m_pszService) + " " + text(r.m_pszUserName);
    }
  }
  // row is an owned copy, so it stays valid after the list is freed.
  OmraFreeConnectionList(list);
  ok = !row.empty();
  outcome(ok ? std::to_string(count) + " connection" + (count == 1 ? "" : "s") + ", among them " + row
             : std::string("failed: the demo connection is not in the list"),
          list_time.elapsed_ms());

  if (ok) {
    step(4, std::string("Registering its data source in the user odbc.ini and asking unixODBC (odbcinst -q -s) ..."));
    Stopwatch dsn_time;
    // Only a return value of exactly 1 counts as registered; odbcinst is queried only after that.
    ok = portico::detail::RegisterDataSource(HKEY_CURRENT_USER, kConnection, kDriverDescription) == 1;
    std::string listed = ok ? odbcinst_user_sources() : "";
    // Searches the listing for the section header "[Portico Demo]", so a name that merely appears
    // inside other text does not count.
    ok = ok && listed.find(std::string("[") + kConnection + "]") != std::string::npos;
    outcome(ok ? std::string("unixODBC lists the data source '") + kConnection + "'"
               : std::string("failed: unixODBC does not list the data source") + (listed.empty() ? "" : ": " + listed),
            dsn_time.elapsed_ms());
  }

  if (ok) {
    step(5, "Testing it (TestConnectionInformation: login, engine start and stop, disconnect) ...");
    if (reconnect) {
      std::printf("      The server names a session port to reconnect to; TRLIPC waits 3 seconds before it\n"
                  "      reconnects, so this step takes a little over 3 seconds ...\n");
      std::fflush(stdout);
    }
    TestOutcome test = test_stored_connection(false, kConnection, "      ");
    ok = test.passed;
    outcome(test.passed ? std::string("succeeded: the server accepted the login and started its engine")
                        : "failed: " + (test.text.empty() ? std::string("no message") : test.text),
            test.ms);
  }

  step(6, std::string("Removing the connection '") + kConnection + "' and its data source ...");
  Stopwatch remove_time;
  // Removal runs whether or not the earlier steps succeeded, so the demo never leaves its
  // connection stored.
  StoreResult removed = remove_connection(false, kConnection);
  if (!removed.ok()) ok = false;
  // The return value is not checked here; whether removal worked is judged by the odbcinst listing
  // on the next line.
  portico::detail::UnregisterDataSource(HKEY_CURRENT_USER, kConnection);
  bool unlisted = odbcinst_user_sources().find(std::string("[") + kConnection + "]") == std::string::npos;
  if (!unlisted) ok = false;
  outcome(removed.ok() ? (unlisted ? "removed with its variables and its data source"
                                   : "removed with its variables; unixODBC still lists its data source")
                       : "failed: " + removed.message,
          remove_time.elapsed_ms());

  step(7, "Stopping zentrixd ...");
  Stopwatch stop_time;
  // A stop result of 0 counts as a clean end; anything else fails the demo even when every earlier
  // step passed.
  bool stopped = server.stop() == 0;
  outcome(stopped ? "stopped" : "it did not end cleanly", stop_time.elapsed_ms());

  std::printf("\n%s\n", ok && stopped ? "The demo succeeded." : "The demo failed.");
  return ok && stopped ? 0 : 1;
}

}  // namespace portico
