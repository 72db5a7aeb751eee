// The connection store as portico's commands see it: finding a connection in a hive, reading it with
// its user variables, and writing and removing it, all through Portico's own readers and writers (the
// named reader, the one key writer, the variable saver and the one remover). Every failure carries the
// registry's reason, so the commands report it in one line.
#pragma once

#include <string>
#include <vector>

#include "omraplatform/registry.h"
#include "options.h"
#include "transfer.h"

struct OmraConnection;

namespace portico {

inline HKEY hive_of(bool system) { return system ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }
inline const char *store_name(bool system) { return system ? "the system store" : "the user store"; }

// The result of a store operation: ok, or a one-line reason.
struct StoreResult {
  LONG code = ERROR_SUCCESS;
  std::string message;
  bool ok() const { return code == ERROR_SUCCESS; }
  bool missing() const { return code == ERROR_FILE_NOT_FOUND; }
};

// Finds the connection called name (without regard to case, as the registry compares key names): in
// the user store, then the system store for Scope::Any. On success *system says where it is and
// *stored_name is the name as the store spells it. ERROR_FILE_NOT_FOUND when no such connection
// exists; another code when a store could not be read.
StoreResult find_connection(const std::string &name, Scope scope, bool *system, std::string *stored_name);

// Finds the connection called name as find_connection does and reads it as read_connection does; the
// first failure's reason.
StoreResult find_and_read_connection(const std::string &name, Scope scope, bool *system, std::string *stored_name,
                                     ConnectionDoc *doc);

// The names of the connections in one hive, in the store's order.
StoreResult connection_names(bool system, std::vector<std::string> *names);

// The stored connections of the scope: the system connections, then the user's, each in the store's
// order, their passwords scrambled and without variables. A store that cannot be read adds its reason
// to *failures and lists nothing; the other store is still listed. A connection that cannot be read
// adds its name and reason to *failures; the others are listed.
void list_connections(Scope scope, std::vector<ConnectionDoc> *out, std::vector<std::string> *failures);

// Reads a connection (its values through Portico's named reader and its user variables, not the
// defaults) into *doc, its password in scrambled form.
StoreResult read_connection(bool system, const std::string &stored_name, ConnectionDoc *doc);

// The variables the connection is used with: the default variables merged with its own (Portico's
// merge), each marked with whether it comes from the connection.
struct EffectiveVariable {
  VariableDoc variable;
  bool own = false;
};
StoreResult effective_variables(bool system, const std::string &stored_name, std::vector<EffectiveVariable> *out);

// Fills a connection record from doc: its values, debug levels and hive. Not the password, which each
// caller sets in the form the record's reader takes, nor the variables, which the record cannot always
// hold whole.
void fill_record(const ConnectionDoc &doc, OmraConnection *record);

// Writes doc as a whole connection through Portico's key writer (values in their documented order, the
// password scrambled from doc's scrambled form) and replaces its user variables by doc's, all of them.
// The connection is written whole or not at all (one write step, which an open step of the caller's joins).
StoreResult write_connection(const ConnectionDoc &doc, bool is_new);

// Whether two connections hold the same: names without regard to case, the same hive, values,
// password (compared unscrambled), levels and user variables in the same order.
bool same_connection(const ConnectionDoc &a, const ConnectionDoc &b);

// Replaces only the user variables of an existing connection.
StoreResult write_variables(bool system, const std::string &stored_name, const std::vector<VariableDoc> &variables);

// Removes a connection with its user variables through Portico's remover, then the ODBC data source of
// the same name in the same hive, as the connection list's Remove does (a data source and a connection
// are one thing under one name). *data_source (when given) says whether there was one and it went; a
// data source that stays is a failure, after the connection is gone.
StoreResult remove_connection(bool system, const std::string &stored_name, bool *data_source = nullptr);

// Whether hive's odbc.ini holds a data source (a section) of that name.
bool data_source_exists(bool system, const std::string &name);

// A variable name the machine blocks (its "Block NTRX" list), with the variable to set instead ("" when
// the list names none).
struct BlockedVariable {
  std::string name;
  std::string equivalent;
};
std::vector<BlockedVariable> blocked_variables();

// The first of variables whose name is blocked (names compared without regard to case), as one line
// saying what to set instead; empty when none is. Without a list, the machine's is read.
std::string refuse_blocked(const std::vector<VariableDoc> &variables, const std::vector<BlockedVariable> &blocked);
std::string refuse_blocked(const std::vector<VariableDoc> &variables);

// Why Portico's rules refuse to store a connection (its name, each field and each variable, their
// number) or one variable; empty when they take it. The one line names what is at fault.
std::string connection_problem(const ConnectionDoc &doc);
std::string variable_problem(const VariableDoc &variable);

// Whether two connection or variable names name the same key (the registry compares names without
// regard to case).
bool same_name(const std::string &a, const std::string &b);
// Orders names the way same_name compares them, for sorted sets of names.
struct NameLess {
  bool operator()(const std::string &a, const std::string &b) const;
};

// One line for a registry result code.
std::string registry_reason(LONG code);

}  // namespace portico
