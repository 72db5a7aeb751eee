// portico list, show, add, edit, remove and vars: the stored connections and their variables.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli.h"
#include "commands.h"
#include "dialog_commands.h"
#include "portico/connection_rules.h"
#include "portico/password.h"
#include "portico/registry_store.h"
#include "portico/store_transaction.h"
#include "remote.h"
#include "store.h"
#include "transfer.h"

namespace portico {

const char kListHelp[] =
    "usage: portico list [--system|--user] [--json|--names]\n"
    "\n"
    "Lists the stored connections: the system connections (every user of the machine sees them), then\n"
    "your own, each with its server, user, port number, service and protocol. Passwords are never shown.\n"
    "\n"
    "  --system   only the system connections\n"
    "  --user     only your own connections\n"
    "  --json     a JSON list, one object per connection (\"password set\" says whether it has one)\n"
    "  --names    only the names, one a line (for scripts and shell completion)\n";

const char kShowHelp[] =
    "usage: portico show NAME [--system|--user] [--json]\n"
    "\n"
    "Shows one connection: its server, user, port number, service, path, protocol, trouble-shooting\n"
    "levels and the variables it is used with (the machine's default variables merged with its own).\n"
    "NAME is looked up in your connections, then in the system connections. The password is never\n"
    "shown, only whether there is one.\n"
    "\n"
    "  --system   look only among the system connections\n"
    "  --user     look only among your own connections\n"
    "  --json     a JSON object; its \"variables\" are the connection's own\n";

// The option text shared by the add and edit help, appended after PORTICO_STORE_RULES.
#define PORTICO_CONNECTION_OPTIONS                                                                       \
  "  --server HOST       host name or dotted address of the server\n"                                   \
  "  --user U            the login user\n"                                                               \
  "  --password-stdin    read the password from the first line of standard input (at most 24\n"        \
  "                      characters; passwords are never taken on the command line)\n"                  \
  "  --port P            the server's port: a number (23341 is stored as #23341) or a service name\n"   \
  "  --service S         the server-side service to log in to\n"                                         \
  "  --path D            the data dictionary path on the server\n"                                      \
  "  --protocol P        the transport protocol\n"                                                      \
  "  --system            a system connection (every user of the machine sees it; the machine store\n"  \
  "                      must be writable)\n"                                                           \
  "  --var NAME=VALUE    a variable of the connection; may be given more than once\n"

const char kAddHelp[] =
    "usage: portico add NAME --server HOST [--user U] [--password-stdin] [--port P] [--service S]\n"
    "                   [--path D] [--protocol P] [--system] [--var NAME=VALUE]...\n"
    "\n"
    "Stores a new connection called NAME among your connections (or the system connections with\n"
    "--system). Unless given, the port number is #23341, the service ntrxsrv and the protocol SOCKETS.\n"
    "A connection of that name must not exist yet: change one with 'portico edit'.\n"
    "\n" PORTICO_STORE_RULES "\n" PORTICO_CONNECTION_OPTIONS;

const char kEditHelp[] =
    "usage: portico edit NAME [--server HOST] [--user U] [--password-stdin] [--port P] [--service S]\n"
    "                    [--path D] [--protocol P] [--system] [--var NAME=VALUE]...\n"
    "       portico edit NAME --dialog [--system]\n"
    "\n"
    "Changes a stored connection: what is given replaces what is stored (an empty text empties the\n"
    "field; an empty line on standard input with --password-stdin removes the password), everything else\n"
    "stays. --var sets a variable of the connection and keeps the others ('portico vars' removes one).\n"
    "NAME is one of your connections, or with --system a system connection. With --dialog the connection\n"
    "opens in the Setup dialog instead (a display is needed) and is saved when you press OK.\n"
    "\n" PORTICO_STORE_RULES "\n" PORTICO_CONNECTION_OPTIONS
    "  --dialog            edit in the Setup dialog; takes no other option but --system\n";

const char kRemoveHelp[] =
    "usage: portico remove NAME [--system]\n"
    "\n"
    "Removes a stored connection with its variables: one of yours, or with --system a system connection.\n"
    "The ODBC data source of the same name (in your odbc.ini, or the system's with --system) goes with\n"
    "it; the output says whether there was one.\n"
    "\n"
    "  --system   remove a system connection (the machine store must be writable)\n";

const char kVarsHelp[] =
    "usage: portico vars NAME [--set NAME=VALUE [--description D]]... [--unset NAME]... [--system|--user]\n"
    "       portico vars NAME --dialog [--system|--user]\n"
    "\n"
    "Without --set or --unset, lists the variables the connection is used with: the machine's default\n"
    "variables merged with the connection's own (marked \"own\"). --set stores a variable of the\n"
    "connection, replacing one of the same name (its description stays unless --description is\n"
    "given); --unset removes one of the connection's own variables. A name the machine blocks is refused\n"
    "with the variable to set instead. Nothing is written when any of them is refused. NAME is looked up\n"
    "in your connections, then in the system connections.\n"
    "\n" PORTICO_STORE_RULES
    "\n"
    "  --set NAME=VALUE   store a variable; may be given more than once\n"
    "  --description D    the description of the one variable --set stores\n"
    "  --unset NAME       remove a variable of the connection; may be given more than once\n"
    "  --system           only a system connection\n"
    "  --user             only one of your own connections\n"
    "  --dialog           edit the variables in the Variables dialog (a display is needed), with the\n"
    "                     choice to save them at once or when asked at the end\n";

namespace {

// The longest plain password read_scrambled_password accepts; its refusal message states the same
// 24.
constexpr size_t kMaxPassword = 24;

// Empty fields are shown as "-" in the tables, so every column keeps a cell.
std::string display(const std::string &text) { return text.empty() ? "-" : text; }

// The port as stored: a bare number is a port number, "#" and the number.
std::string stored_port(const std::string &port) {
  // Only a non-empty all-digit text gets the "#": "23341" becomes "#23341", while "ntrx" or ""
  // stay as given.
  bool digits = !port.empty() && port.find_first_not_of("0123456789") == std::string::npos;
  return digits ? "#" + port : port;
}

// Sets or replaces a variable; names compare without regard to case, as the variable keys do.
void set_variable(std::vector<VariableDoc> *variables, const VariableDoc &variable, bool keep_description) {
  // The first variable with the same name is replaced; with keep_description its old description
  // stays. A new name is appended with its own description.
  for (VariableDoc &existing : *variables) {
    if (same_name(existing.name, variable.name)) {
      std::string description = keep_description ? existing.description : variable.description;
      existing = variable;
      existing.description = description;
      return;
    }
  }
  variables->push_back(variable);
}

// The --var options as variables; false with *error set for a malformed or repeated one.
bool parse_variables(const std::vector<std::string> &assignments, std::vector<VariableDoc> *out, std::string *error) {
  // Checks each assignment in order, form, length, content, then repeats among the earlier ones,
  // and stops at the first fault; "a=1" then "A=2" is refused as given twice.
  for (const std::string &assignment : assignments) {
    VariableDoc variable;
    if (!split_assignment(assignment, &variable.name, &variable.value)) {
      *error = "'" + assignment + "' is not NAME=VALUE";
      return false;
    }
    if (std::string too_long = variable_too_long(variable); !too_long.empty()) {
      *error = too_long;
      return false;
    }
    if (std::string fault = variable_problem(variable); !fault.empty()) {
      *error = fault;
      return false;
    }
    for (const VariableDoc &earlier : *out) {
      if (same_name(earlier.name, variable.name)) {
        *error = "the variable '" + variable.name + "' is given twice";
        return false;
      }
    }
    out->push_back(variable);
  }
  return true;
}

// Reads the password line for --password-stdin into its scrambled form. false with *error set.
bool read_scrambled_password(std::string *scrambled, std::string *error) {
  // The plain text is zeroed with memset on both paths once it is no longer needed.
  std::string plain;
  if (!read_password_line(&plain)) {
    *error = "no password on standard input";
    return false;
  }
  if (plain.size() > kMaxPassword) {
    std::memset(plain.data(), 0, plain.size());
    *error = "the password is longer than 24 characters, which is all the store keeps";
    return false;
  }
  *scrambled = plain.empty() ? "" : EncrptConnectPwd(plain.c_str());
  std::memset(plain.data(), 0, plain.size());
  return true;
}

// The first text option longer than a connection carries, as one line; empty when all fit.
std::string too_long_option(const ConnectionOptions &options) {
  // The port is measured in its stored form, so "23341" counts with its "#".
  const std::pair<const char *, const std::optional<std::string> *> given[] = {
      {"server", &options.server}, {"port", &options.port}, {"service", &options.service},
      {"user", &options.user},     {"path", &options.path}};
  for (const auto &[option, text] : given) {
    if (!*text) continue;
    // option_too_long gets the option's name for its message and the text as it would be stored.
    std::string too_long = option_too_long(option, std::strcmp(option, "port") == 0 ? stored_port(**text) : **text);
    if (!too_long.empty()) return too_long;
  }
  return "";
}

// What the command sets, by the store's rules (the variables are checked as they are read); what an
// edit leaves as stored stays as it is.
std::string given_problem(const ConnectionOptions &options) {
  // Unlike too_long_option this also checks the protocol, and only options that were given.
  const std::pair<const char *, const std::optional<std::string> *> given[] = {
      {"server", &options.server},   {"user", &options.user}, {"port number", &options.port},
      {"service", &options.service}, {"path", &options.path}, {"protocol", &options.protocol},
  };
  for (const auto &[what, text] : given) {
    if (!*text) continue;
    if (std::string fault = PorticoValueProblem(what, (*text)->c_str()).str(); !fault.empty()) return fault;
  }
  return "";
}

// Usage errors (status 2) are found before anything is read; store and value problems are failures
// (status 1). The write happens only after every check has passed.
int add_or_edit(const ConnectionOptions &options, bool add) {
  const char *command = add ? "add" : "edit";
  std::string error;
  if (options.dialog) return edit_with_dialog(options.name, options.system);
  const std::string &name = options.name;
  // The name rule is checked only for add; edit needs the name to be found in the store.
  if (std::string fault = PorticoConnectionNameProblem(name.c_str()).str(); add && !fault.empty()) {
    return usage_error(command, fault);
  }
  if (std::string too_long = too_long_option(options); !too_long.empty()) return usage_error(command, too_long);
  std::vector<VariableDoc> variables;
  if (!parse_variables(options.variables, &variables, &error)) return usage_error(command, error);
  // A blocked variable name is a failure rather than a usage error, and nothing has been written
  // yet.
  if (std::string blocked = refuse_blocked(variables); !blocked.empty()) return failure(blocked);
  bool system = options.system;
  if (std::string fault = given_problem(options); !fault.empty()) return failure(fault + "; nothing changed");
  // The password is read before the store is held: a writer waits for no one's typing.
  std::string new_password;
  if (options.password_stdin && !read_scrambled_password(&new_password, &error)) return failure(error);

  // The check that the name is free (add) or the read of what is stored (edit), and the write, are one
  // step: a concurrent add of the same name or edit of the same connection waits for it and then sees it.
  PorticoStoreTransaction step(PorticoStoreTransaction::kWrite);
  ConnectionDoc doc;
  bool exists = false;
  std::string stored_name;
  // Looks in the system hive with --system, else only in the user's; stored_name receives the name
  // as found, used for the read and the messages.
  StoreResult found = find_connection(name, system ? Scope::System : Scope::User, &exists, &stored_name);
  // Any result other than found or missing stops both add and edit.
  if (!found.ok() && !found.missing()) return failure(found.message);
  if (add) {
    if (found.ok()) {
      return failure("a connection named '" + stored_name + "' exists in " + store_name(system) +
                     "; change it with 'portico edit'");
    }
    doc.name = name;
    doc.system = system;
    // Defaults for a new connection; the options given below override them.
    doc.protocol = PORTICO_DEFAULT_PROTOCOL;
    doc.port = PORTICO_DEFAULT_PORT;
    doc.service = PORTICO_DEFAULT_SERVICE;
  } else {
    if (found.missing()) return failure(found.message);
    StoreResult read = read_connection(system, stored_name, &doc);
    if (!read.ok()) return failure(read.message);
  }

  if (options.server) doc.server = *options.server;
  if (options.user) doc.user = *options.user;
  if (options.port) doc.port = stored_port(*options.port);
  if (options.service) doc.service = *options.service;
  if (options.path) doc.path = *options.path;
  if (options.protocol) doc.protocol = *options.protocol;
  // Set whenever --password-stdin was given, so an empty line clears a stored password.
  if (options.password_stdin) doc.scrambled_password = new_password;
  // add gives each variable its own description; edit keeps the description of a variable it
  // replaces.
  for (const VariableDoc &variable : variables) set_variable(&doc.variables, variable, !add);

  // write_connection is told whether this is an add; the change counts only once Commit succeeds.
  StoreResult written = write_connection(doc, add);
  if (!written.ok()) return failure(written.message);
  if (LONG rc = step.Commit(); rc != ERROR_SUCCESS) {
    return failure("cannot write connection '" + doc.name + "' to " + store_name(system) + ": " + registry_reason(rc));
  }
  std::printf("%s %s connection '%s'.\n", add ? "Added" : "Changed", hive_name(system), doc.name.c_str());
  return 0;
}

// Prints rows as columns. A control character in a cell is shown escaped (a newline as \n), so that
// every row stays one line whatever a stored value holds.
void print_table(std::vector<std::vector<std::string>> rows) {
  // Cells are escaped first so that the widths below are those of the printed text.
  for (auto &row : rows) {
    for (std::string &cell : row) cell = PorticoEscapeControls(cell.c_str()).str();
  }
  std::vector<size_t> widths;
  for (const auto &row : rows) {
    // Rows may differ in length; widths grows to the longest row and holds the widest cell of each
    // column.
    widths.resize(std::max(widths.size(), row.size()));
    for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  for (const auto &row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      // Each cell but the last is padded to its column width plus two spaces: with width 4, "ab"
      // gets 4 spaces.
      if (i + 1 < row.size()) line += std::string(widths[i] - row[i].size() + 2, ' ');
    }
    std::printf("%s\n", line.c_str());
  }
}

}  // namespace

int run_list(const ListOptions &options) {
  std::vector<ConnectionDoc> docs;
  std::vector<std::string> failures;
  // Connections that could be read land in docs and each that could not in failures, so a listing
  // may be partial.
  list_connections(options.scope, &docs, &failures);

  int status = 0;
  // --names, --json and the table exclude each other; the command line refuses --json with
  // --names.
  if (options.names) {
    for (const ConnectionDoc &doc : docs) std::printf("%s\n", doc.name.c_str());
  } else if (options.json) {
    Json array = Json::array();
    for (const ConnectionDoc &doc : docs) array.push_back(connection_to_json(doc, false));
    status = print_json(array);
  } else if (docs.empty() && failures.empty()) {
    std::printf("No connections.\n");
  } else if (!docs.empty()) {
    std::vector<std::vector<std::string>> rows = {{"NAME", "HIVE", "SERVER", "USER", "PORT", "SERVICE", "PROTOCOL"}};
    for (const ConnectionDoc &doc : docs) {
      rows.push_back({doc.name, hive_name(doc.system), display(doc.server), display(doc.user), display(doc.port),
                      display(doc.service), display(doc.protocol)});
    }
    print_table(rows);
  }
  // Standard output is flushed before the failures go to standard error, so the listing comes
  // first when both share a terminal.
  std::fflush(stdout);
  for (const std::string &message : failures) failure(message);
  // Any failure gives status 1 even when part of the list was printed.
  return failures.empty() ? status : 1;
}

int run_show(const ShowOptions &options) {
  bool system = false;
  std::string stored_name;
  ConnectionDoc doc;
  StoreResult found = find_and_read_connection(options.name, options.scope, &system, &stored_name, &doc);
  if (!found.ok()) return failure(found.message);
  // The JSON path returns before the merged variables are read, so it shows only the connection's
  // own.
  if (options.json) return print_json(connection_to_json(doc));
  std::vector<EffectiveVariable> effective;
  StoreResult merged = effective_variables(system, stored_name, &effective);
  std::vector<std::vector<std::string>> rows = {
      {"Connection:", doc.name + " (" + hive_name(system) + ")"},
      {"Server:", display(doc.server)},
      {"User:", display(doc.user)},
      {"Password:", doc.scrambled_password.empty() ? "none" : "set"},
      {"Port number:", display(doc.port)},
      {"Service:", display(doc.service)},
      {"Path:", display(doc.path)},
      {"Protocol:", display(doc.protocol)},
  };
  if (!doc.server_type.empty()) rows.push_back({"Server type:", doc.server_type});
  // The five levels are shown in index order 0 to 4 with their labels.
  rows.push_back({"Levels:", "debug " + std::to_string(doc.levels[0]) + ", SelTest " + std::to_string(doc.levels[1]) +
                                 ", DSP debug " + std::to_string(doc.levels[2]) + ", IPC client debug " +
                                 std::to_string(doc.levels[3]) + ", IPC server debug " + std::to_string(doc.levels[4])});
  print_table(rows);
  // The connection's table is already printed when the merge fails; the status is then 1.
  if (!merged.ok()) return failure(merged.message);
  if (effective.empty()) {
    std::printf("Variables:    none\n");
  } else {
    std::printf("Variables:\n");
    std::vector<std::vector<std::string>> vars;
    for (const EffectiveVariable &v : effective) {
      vars.push_back({"  " + v.variable.name + "=" + v.variable.value, v.own ? "own" : "default",
                      v.variable.description});
    }
    print_table(vars);
  }
  return 0;
}

int run_add(const ConnectionOptions &options) { return add_or_edit(options, true); }
int run_edit(const ConnectionOptions &options) { return add_or_edit(options, false); }

int run_remove(const RemoveOptions &options) {
  bool system = options.system;
  bool found_system = false;
  std::string stored_name;
  // Looks only among the user's connections unless --system is given, never in both.
  StoreResult found = find_connection(options.name, system ? Scope::System : Scope::User, &found_system, &stored_name);
  if (!found.ok()) return failure(found.message);
  bool data_source = false;
  StoreResult removed = remove_connection(system, stored_name, &data_source);
  if (!removed.ok()) return failure(removed.message);
  std::printf("Removed %s connection '%s'%s.\n", hive_name(system), stored_name.c_str(),
              data_source ? " and its data source" : " (it had no data source)");
  return 0;
}

int run_vars(const VarsOptions &options) {
  if (options.dialog) {
    // The scope becomes the two choices of the dialog: System, User, or neither for Any.
    return vars_with_dialog(options.name, options.scope == Scope::System, options.scope == Scope::User);
  }
  std::string error;
  std::vector<VariableDoc> sets;
  if (!parse_variables(options.set, &sets, &error)) return usage_error("vars", error);
  // The command line allows --description only with exactly one --set, so sets[0] exists. The
  // description is checked again because it changes the variable.
  if (options.description) {
    sets[0].description = *options.description;
    if (std::string too_long = variable_too_long(sets[0]); !too_long.empty()) return usage_error("vars", too_long);
    if (std::string fault = variable_problem(sets[0]); !fault.empty()) return usage_error("vars", fault);
  }
  const std::vector<std::string> &unsets = options.unset;
  if (std::string blocked = refuse_blocked(sets); !blocked.empty()) return failure(blocked);

  bool system = false;
  std::string stored_name;
  StoreResult found = find_connection(options.name, options.scope, &system, &stored_name);
  if (!found.ok()) return failure(found.message);

  // Without --set or --unset this only lists, so no write step is held.
  if (sets.empty() && unsets.empty()) {
    std::vector<EffectiveVariable> effective;
    StoreResult merged = effective_variables(system, stored_name, &effective);
    if (!merged.ok()) return failure(merged.message);
    if (effective.empty()) std::printf("Connection '%s' has no variables.\n", stored_name.c_str());
    std::vector<std::vector<std::string>> rows;
    for (const EffectiveVariable &v : effective) {
      rows.push_back({v.variable.name + "=" + v.variable.value, v.own ? "own" : "default", v.variable.description});
    }
    print_table(rows);
    return 0;
  }

  // The read of the variables and their write are one step: concurrent changes of the same connection
  // each see the other's result, and none is lost.
  PorticoStoreTransaction step(PorticoStoreTransaction::kWrite);
  ConnectionDoc doc;
  StoreResult read = read_connection(system, stored_name, &doc);
  if (!read.ok()) return failure(read.message);
  // Unsets are applied before sets, so "--unset X --set X=1" ends with X set. A missing variable
  // returns before write_variables, so nothing is written.
  for (const std::string &name : unsets) {
    auto it = std::find_if(doc.variables.begin(), doc.variables.end(),
                           [&](const VariableDoc &v) { return same_name(v.name, name); });
    if (it == doc.variables.end()) {
      return failure("connection '" + stored_name + "' has no variable '" + name + "' of its own; nothing changed");
    }
    doc.variables.erase(it);
  }
  // --description replaces the old description; without it a replaced variable keeps its own.
  for (const VariableDoc &variable : sets) set_variable(&doc.variables, variable, !options.description);
  // The limit is checked after the removals and additions, on the count that would be written.
  if (doc.variables.size() > PORTICO_MAX_VARIABLES) {
    return failure("a connection keeps at most " + std::to_string(PORTICO_MAX_VARIABLES) + " variables; nothing changed");
  }
  StoreResult written = write_variables(system, stored_name, doc.variables);
  if (!written.ok()) return failure(written.message);
  if (LONG rc = step.Commit(); rc != ERROR_SUCCESS) {
    return failure("cannot write the variables of '" + stored_name + "': " + registry_reason(rc));
  }
  // Reported only after the commit succeeded, removals first, in the order given.
  for (const std::string &name : unsets) std::printf("Removed variable '%s'.\n", name.c_str());
  for (const VariableDoc &v : sets) std::printf("Set variable '%s'.\n", v.name.c_str());
  return 0;
}

}  // namespace portico
