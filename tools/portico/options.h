// What each of portico's commands is given, as the command line (command_line.cpp) reads it. A command
// gets its options checked for everything that needs no store: exclusive options are not both set, a
// required name or value is there.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace portico {

// Which hive a command works on: --system, --user, or both in turn.
enum class Scope { Any, User, System };

struct ListOptions {
  Scope scope = Scope::Any;
  bool json = false;
  bool names = false;  // only the names, one a line
};

struct ShowOptions {
  std::string name;
  Scope scope = Scope::Any;
  bool json = false;
};

// add and edit. A field that is not given stays as it is (edit) or takes its preset (add).
struct ConnectionOptions {
  std::string name;
  std::optional<std::string> server, user, port, service, path, protocol;
  std::vector<std::string> variables;  // NAME=VALUE, as given
  bool password_stdin = false;
  bool system = false;
  bool dialog = false;  // edit only; with no option but --system
};

struct RemoveOptions {
  std::string name;
  bool system = false;
};

struct VarsOptions {
  std::string name;
  Scope scope = Scope::Any;
  std::vector<std::string> set;  // NAME=VALUE, as given
  std::vector<std::string> unset;
  std::optional<std::string> description;  // with exactly one --set
  bool dialog = false;                     // with no --set, --unset or --description
};

struct TestOptions {
  std::string name;
  Scope scope = Scope::Any;
};

struct ExportOptions {
  std::vector<std::string> names;  // none: every connection of the scope
  Scope scope = Scope::Any;
  std::optional<std::string> output;
};

struct ImportOptions {
  std::string file;  // "-": standard input
  Scope scope = Scope::Any;  // Any: each connection to the store it came from
  bool replace = false;
};

// doctor: a stored connection (name, and the scope to find it in) or one given field by field.
struct DoctorOptions {
  std::string name;
  Scope scope = Scope::Any;
  std::string server, port, service, user;
  bool password_stdin = false;
  bool json = false;
};

struct PingOptions {
  std::string server, port, service, user;  // all required
  bool password_stdin = false;
  bool debug = false;
};

struct DemoOptions {
  std::optional<std::string> zentrixd;
  bool no_reconnect = false;
  bool my_store = false;
};

struct DriverOptions {
  bool install = false;  // else remove
  bool system = false;
};

struct DsnOptions {
  enum class Action { Add, Config, Remove } action = Action::Add;
  std::string name;  // config and remove
};

struct ConnectOptions {
  int mode = 0;  // 0, 1, 2 or 666
  bool nt_web = false;
};

}  // namespace portico
