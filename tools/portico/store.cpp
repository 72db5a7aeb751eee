// The connection store as portico's commands see it, on Portico's readers and writers.
#include "store.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "odbc/data_source.h"
#include "portico/connect_info.h"
#include "portico/connection.h"
#include "portico/connection_listing.h"
#include "portico/connection_rules.h"
#include "portico/password.h"
#include "portico/registry_store.h"
#include "portico/store_transaction.h"

namespace portico {
namespace {

// Joins the store path and the name with a backslash, so "prod" gives PORTICO_CONNECTION_STORE
// followed by "\prod", the connection's own key in whichever hive it is opened under.
CString connection_path(const std::string &name) { return CString(PORTICO_CONNECTION_STORE "\\") + name.c_str(); }

// The code is kept as given, so ok() is false only when the caller passes a code other than
// ERROR_SUCCESS; the message reads "what: reason" on one line.
StoreResult failed(LONG code, const std::string &what) {
  StoreResult result;
  result.code = code;
  result.message = what + ": " + registry_reason(code);
  return result;
}

// Whether the registry refused to read a key, as opposed to the key not being there.
bool refused(LONG code) { return code != ERROR_SUCCESS && code != ERROR_FILE_NOT_FOUND; }

// An empty scrambled text stays empty without calling DecrptConnectPwd, and a null result also
// becomes empty, so callers always get a string.
std::string plain_password(const std::string &scrambled) {
  if (scrambled.empty()) return "";
  const char *plain = DecrptConnectPwd(scrambled.c_str());
  return plain ? plain : "";
}

// Mirrors plain_password: an empty text skips EncrptConnectPwd, and a null result gives "".
std::string scrambled_password(const std::string &plain) {
  if (plain.empty()) return "";
  const char *scrambled = EncrptConnectPwd(plain.c_str());
  return scrambled ? scrambled : "";
}

// Zeroes the string's bytes in place and keeps its size; it is applied to every plain password
// copy once that copy has been passed on.
void wipe(std::string *secret) { std::memset(secret->data(), 0, secret->size()); }

}  // namespace

// When Portico has no text for the code (null or empty), the number is shown instead, as in
// "registry error 5".
std::string registry_reason(LONG code) {
  LPCTSTR text = PorticoRegistryErrorText(code);
  return text && *text ? std::string(text) : "registry error " + std::to_string(code);
}

std::string variable_problem(const VariableDoc &variable) {
  return PorticoVariableProblem(variable.name.c_str(), variable.description.c_str(), variable.value.c_str()).str();
}

// Only the first fault is kept, because each later check runs only while fault is still empty: the
// name, then the seven fields in the order listed, then the variable count, then each variable.
// With both a bad server and a bad variable, only the server is reported.
std::string connection_problem(const ConnectionDoc &doc) {
  std::string fault = PorticoConnectionNameProblem(doc.name.c_str()).str();
  const std::pair<const char *, const std::string *> fields[] = {
      {"server", &doc.server}, {"user", &doc.user},         {"port number", &doc.port},
      {"service", &doc.service}, {"path", &doc.path},     {"protocol", &doc.protocol},
      {"servertype", &doc.server_type},
  };
  for (const auto &[what, text] : fields) {
    if (fault.empty()) fault = PorticoValueProblem(what, text->c_str()).str();
  }
  // The count is checked before any single variable, so an over-long list is refused by its size
  // alone.
  if (fault.empty() && doc.variables.size() > PORTICO_MAX_VARIABLES) {
    fault = "connection '" + doc.name + "' has more than " + std::to_string(PORTICO_MAX_VARIABLES) + " variables";
  }
  for (const VariableDoc &variable : doc.variables) {
    if (fault.empty()) fault = variable_problem(variable);
  }
  return fault;
}

// Both compare as CString::CompareNoCase does.
bool same_name(const std::string &a, const std::string &b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// strcasecmp below zero gives an ordering that agrees with same_name, so a set using NameLess
// keeps "Prod" and "prod" as one entry.
bool NameLess::operator()(const std::string &a, const std::string &b) const {
  return strcasecmp(a.c_str(), b.c_str()) < 0;
}

// Each subkey name under PORTICO_BLOCKED_NAMES in HKEY_LOCAL_MACHINE is one blocked name, and its
// trimmed "Equivalent Var" value is the name to use instead. A child key that does not open leaves
// that value empty.
std::vector<BlockedVariable> blocked_variables() {
  std::vector<BlockedVariable> blocked;
  CRegistry list;
  // When the list key does not open, nothing is blocked, and the reason for the failure is not
  // passed on.
  if (!list.OpenKey(HKEY_LOCAL_MACHINE, PORTICO_BLOCKED_NAMES)) return blocked;
  for (int i = 0; i < list.Count(); ++i) {
    CString entry;
    list.GetKeyName(i, entry);
    CRegistry key;
    CString replacement;
    if (list.OpenChildKey(entry, key)) key.GetKeyData("Equivalent Var", replacement);
    replacement.Trim();
    blocked.push_back({entry.str(), replacement.str()});
  }
  return blocked;
}

// The outer loop follows the order of variables, so the first listed variable that matches any
// entry is the one reported. For variables x and y, with y blocked and z as its equivalent, the
// result is "the variable 'y' may not be set directly on this machine; set 'z' instead".
std::string refuse_blocked(const std::vector<VariableDoc> &variables, const std::vector<BlockedVariable> &blocked) {
  for (const VariableDoc &variable : variables) {
    for (const BlockedVariable &entry : blocked) {
      if (!same_name(entry.name, variable.name)) continue;
      std::string line = "the variable '" + variable.name + "' may not be set directly on this machine";
      return entry.equivalent.empty() ? line : line + "; set '" + entry.equivalent + "' instead";
    }
  }
  return "";
}

std::string refuse_blocked(const std::vector<VariableDoc> &variables) {
  // An empty list returns before the machine's list is read, so no registry access takes place.
  return variables.empty() ? std::string() : refuse_blocked(variables, blocked_variables());
}

StoreResult connection_names(bool system, std::vector<std::string> *names) {
  names->clear();
  PorticoStoreTransaction snapshot(PorticoStoreTransaction::kRead);
  CRegistry store;
  // A store key that does not exist means the hive has no connections, so the empty list counts as
  // success; only a refused read is reported.
  if (!store.OpenKey(hive_of(system), PORTICO_CONNECTION_STORE)) {
    if (refused(store.LastError())) return failed(store.LastError(), std::string("cannot read ") + store_name(system));
    return {};
  }
  // The cache lists the subkeys, then the values; a value of the store key names no connection.
  for (int i = 0; i < store.Count(); ++i) {
    CString name, data;
    store.GetKeyName(i, name);
    CRegistry child;
    // An entry that does not open as a child key is skipped without a reason, so a subkey that
    // cannot be opened is also left out of the list.
    if (store.OpenChildKey(name, child)) names->push_back(name.str());
  }
  return {};
}

// The user store is searched before the system store, so under Scope::Any a user connection hides
// a system connection of the same name.
StoreResult find_connection(const std::string &name, Scope scope, bool *system, std::string *stored_name) {
  // A name with a backslash would reach a key further down, and no name reaches the store key itself.
  bool nameable = !name.empty() && name.find('\\') == std::string::npos;
  for (bool in_system : {false, true}) {
    // A name that cannot be used skips both stores and ends in the not-found result, so an empty
    // name gives ERROR_FILE_NOT_FOUND.
    if (!nameable || (scope == Scope::User && in_system) || (scope == Scope::System && !in_system)) continue;
    HKEY store = nullptr;
    LONG rc = PorticoOpenKey(hive_of(in_system), PORTICO_CONNECTION_STORE, KEY_READ, &store);
    // A missing store key lets the search go on to the next store.
    if (rc != ERROR_SUCCESS) {
      if (refused(rc)) return failed(rc, std::string("cannot read ") + store_name(in_system));
      continue;
    }
    // The key opens whatever the case of the name, and comes with its stored spelling; one connection is
    // read, not the whole store.
    OmraRegistryTree key;
    rc = OmraRegReadTree(store, name.c_str(), &key);
    // The store handle is closed before rc is examined, so it is released on every path after a
    // successful open.
    RegCloseKey(store);
    if (rc == ERROR_SUCCESS) {
      *system = in_system;
      *stored_name = key.name;
      return {};
    }
    // Any failure other than not-found ends the search here, and the system store is not tried.
    if (refused(rc)) return failed(rc, "cannot read connection '" + name + "'");
  }
  StoreResult missing;
  missing.code = ERROR_FILE_NOT_FOUND;
  // For Scope::User and the name "prod", the message is "no user connection named 'prod'".
  const char *where = scope == Scope::User ? "user " : scope == Scope::System ? "system " : "";
  missing.message = std::string("no ") + where + "connection named '" + name + "'";
  return missing;
}

namespace {

// Null texts become empty strings, and HKEY_LOCAL_MACHINE marks a system connection. The record's
// plain password is stored only in scrambled form, and the variables are not copied.
ConnectionDoc doc_of(const OmraConnection &record) {
  auto text = [](const char *t) { return std::string(t ? t : ""); };
  ConnectionDoc doc;
  doc.name = text(record.m_pszConnectName);
  doc.system = record.m_hHive == HKEY_LOCAL_MACHINE;
  doc.server = text(record.m_pszNodeName);
  doc.user = text(record.m_pszUserName);
  doc.port = text(record.m_pszPortNumber);
  doc.service = text(record.m_pszService);
  doc.path = text(record.m_pszDictPath);
  doc.protocol = text(record.m_pszProtocol);
  doc.server_type = text(record.m_pszServerType);
  doc.scrambled_password = scrambled_password(text(record.m_pszPassword));
  doc.levels[0] = record.m_nDebugLevel;
  doc.levels[1] = record.m_nSelTestLevel;
  doc.levels[2] = record.m_nDspDebug;
  doc.levels[3] = record.m_nIpcClientDebug;
  doc.levels[4] = record.m_nIpcServerDebug;
  return doc;
}

}  // namespace

// out is cleared but failures is only added to, so a caller's earlier failures stay in the list.
void list_connections(Scope scope, std::vector<ConnectionDoc> *out, std::vector<std::string> *failures) {
  out->clear();
  PorticoStoreTransaction snapshot(PorticoStoreTransaction::kRead);  // both stores as of one moment
  for (bool system : {true, false}) {
    if ((scope == Scope::System && !system) || (scope == Scope::User && system)) continue;
    // Portico's listing, the one behind the connection list and OmraGetConnectionList; it says why a
    // store could not be read, where the connection list passes over it.
    std::vector<OmraConnection *> table;
    std::vector<PorticoUnreadableConnection> unreadable;
    LONG rc = ListConnections(hive_of(system), PORTICO_CONNECTION_STORE, PorticoListOptions(), table, &unreadable);
    // Each record is freed as soon as it has been copied into a ConnectionDoc.
    for (OmraConnection *record : table) {
      out->push_back(doc_of(*record));
      OmraFreeConnection(record);
    }
    for (const PorticoUnreadableConnection &connection : unreadable) {
      failures->push_back(failed(connection.code, "cannot read connection '" +
                                                      PorticoEscapeControls(connection.name).str() + "' of " +
                                                      store_name(system))
                              .message);
    }
    // A store-level reason comes after that store's per-connection reasons; a missing store adds
    // nothing.
    if (refused(rc)) failures->push_back(failed(rc, std::string("cannot read ") + store_name(system)).message);
  }
}

StoreResult find_and_read_connection(const std::string &name, Scope scope, bool *system, std::string *stored_name,
                                     ConnectionDoc *doc) {
  // This read step encloses both calls, so the lookup and the read see the same state; on failure,
  // *doc is left as it was.
  PorticoStoreTransaction snapshot(PorticoStoreTransaction::kRead);
  StoreResult found = find_connection(name, scope, system, stored_name);
  if (!found.ok()) return found;
  // The read uses the stored spelling that was found, not the name as typed.
  return read_connection(*system, *stored_name, doc);
}

StoreResult read_connection(bool system, const std::string &stored_name, ConnectionDoc *doc) {
  PorticoStoreTransaction snapshot(PorticoStoreTransaction::kRead);  // the values and variables of one moment
  StoredConnection values;
  // If the connection's key does open, the failure is still reported as ERROR_FILE_NOT_FOUND, so
  // the result is never ok; otherwise the key's own error gives the reason.
  if (!ReadStoredConnection(hive_of(system), PORTICO_CONNECTION_STORE, stored_name.c_str(), &values)) {
    CRegistry key;
    key.OpenKey(hive_of(system), connection_path(stored_name));
    return failed(key.LastError() == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : key.LastError(),
                  "cannot read connection '" + stored_name + "'");
  }
  *doc = ConnectionDoc();
  doc->name = stored_name;
  doc->system = system;
  doc->server = values.text[PORTICO_FIELD_SERVER].str();
  doc->user = values.text[PORTICO_FIELD_USER].str();
  doc->port = values.text[PORTICO_FIELD_PORT_NUMBER].str();
  doc->service = values.text[PORTICO_FIELD_SERVICE].str();
  doc->path = values.text[PORTICO_FIELD_PATH].str();
  doc->protocol = values.text[PORTICO_FIELD_PROTOCOL].str();
  doc->server_type = values.text[PORTICO_FIELD_SERVER_TYPE].str();
  // The plain password lives only in this local copy, which is wiped once it has been scrambled.
  std::string plain = values.text[PORTICO_FIELD_PASSWORD].str();
  doc->scrambled_password = scrambled_password(plain);
  wipe(&plain);
  const int fields[5] = {PORTICO_FIELD_DEBUG_LEVEL, PORTICO_FIELD_SEL_TEST_LEVEL, PORTICO_FIELD_DSP_DEBUG,
                         PORTICO_FIELD_IPC_CLIENT_DEBUG, PORTICO_FIELD_IPC_SERVER_DEBUG};
  // The five levels follow the order of ConnectionDoc::levels, the same order that doc_of and
  // fill_record use.
  for (int i = 0; i < 5; ++i) doc->levels[i] = values.Level(fields[i], 0);

  // The connection's own variables; a refusal to read them is a refusal to read the connection.
  CString variables_path = connection_path(stored_name) + "\\" PORTICO_USER_VARIABLES;
  CRegistry variables_key;
  // A variables key that does not exist is no error, and reading continues; only a refused read
  // fails the whole connection.
  if (!variables_key.OpenKey(hive_of(system), variables_path) && refused(variables_key.LastError())) {
    return failed(variables_key.LastError(), "cannot read the variables of '" + stored_name + "'");
  }
  std::vector<PorticoVariable> list;
  ReadVariableKey(hive_of(system), list, variables_path, 0);
  for (const PorticoVariable &v : list) doc->variables.push_back({v.name.str(), v.description.str(), v.value.str()});
  return {};
}

StoreResult effective_variables(bool system, const std::string &stored_name, std::vector<EffectiveVariable> *out) {
  out->clear();
  PorticoStoreTransaction snapshot(PorticoStoreTransaction::kRead);
  CRegistry defaults;
  // The defaults key is opened only to learn whether it can be read; if it is missing, the merge
  // goes ahead.
  if (!defaults.OpenKey(HKEY_LOCAL_MACHINE, PORTICO_DEFAULT_VARIABLES) && refused(defaults.LastError())) {
    return failed(defaults.LastError(), "cannot read the default variables");
  }
  std::vector<PorticoVariable> own;
  ReadVariableKey(hive_of(system), own, connection_path(stored_name) + "\\" PORTICO_USER_VARIABLES, 0);
  CConnectInfo info;
  LoadConnectionVariables(hive_of(system), stored_name.c_str(), info, PORTICO_CONNECTION_STORE);
  for (const PorticoVariable &v : info.Variables()) {
    EffectiveVariable effective;
    effective.variable = {v.name.str(), v.description.str(), v.value.str()};
    // own stays true once any of the connection's own variables carries the same name as the
    // merged one.
    for (const PorticoVariable &o : own) effective.own = effective.own || o.name == v.name;
    out->push_back(std::move(effective));
  }
  return {};
}

void fill_record(const ConnectionDoc &doc, OmraConnection *record) {
  record->SetConnectName(doc.name.c_str());
  record->SetNodeName(doc.server.c_str());
  record->SetUserName(doc.user.c_str());
  record->SetPortNumber(doc.port.c_str());
  record->SetService(doc.service.c_str());
  record->SetDictPath(doc.path.c_str());
  record->SetProtocol(doc.protocol.c_str());
  record->SetServerType(doc.server_type.c_str());
  record->m_nDebugLevel = doc.levels[0];
  record->m_nSelTestLevel = doc.levels[1];
  record->m_nDspDebug = doc.levels[2];
  record->m_nIpcClientDebug = doc.levels[3];
  record->m_nIpcServerDebug = doc.levels[4];
  // The hive comes from doc.system, so the same doc writes to HKEY_LOCAL_MACHINE or
  // HKEY_CURRENT_USER.
  record->m_hHive = hive_of(doc.system);
}

StoreResult write_connection(const ConnectionDoc &doc, bool is_new) {
  // The values and the variables are one step: a failure in either leaves the connection as it was.
  PorticoStoreTransaction step(PorticoStoreTransaction::kWrite);
  OmraConnection record;
  fill_record(doc, &record);
  // The order is fill the record, set the plain password, wipe the local copy, write the values,
  // zero the record's copy, write the variables, then commit. Any return before Commit leaves the
  // step uncommitted.
  std::string plain = plain_password(doc.scrambled_password);
  record.SetPassword(plain.c_str());
  wipe(&plain);

  // The record holds at most ten variables, each cut to 49 characters; the variables are therefore
  // written by the variable saver, which takes them all whole.
  LONG rc = WriteConnectionKey(hive_of(doc.system), PORTICO_CONNECTION_STORE, record,
                               PORTICO_WRITE_VALUES_ONLY | PORTICO_WRITE_REMOVE_OLDER_NAMES);
  // The record's own copy of the password is zeroed straight after the write, before any return
  // path.
  if (record.m_pszPassword) std::memset(record.m_pszPassword, 0, std::strlen(record.m_pszPassword));
  if (rc != ERROR_SUCCESS) {
    return failed(rc, "cannot write connection '" + doc.name + "' to " + store_name(doc.system));
  }
  // The variables go into the same open step, so a failure here returns before Commit is reached.
  StoreResult variables = write_variables(doc.system, doc.name, doc.variables);
  if (!variables.ok()) return variables;
  // A failed commit is reported with the same message as a failed value write.
  rc = step.Commit();
  if (rc != ERROR_SUCCESS) return failed(rc, "cannot write connection '" + doc.name + "' to " + store_name(doc.system));
  return {};
}

// Names are compared without regard to case and every other field exactly. Variables must agree in
// number and order, so the same variables listed in a different order count as different.
bool same_connection(const ConnectionDoc &a, const ConnectionDoc &b) {
  auto variables_equal = [](const VariableDoc &x, const VariableDoc &y) {
    return x.name == y.name && x.description == y.description && x.value == y.value;
  };
  // The scrambled form of one password may differ from one scrambling to the next: the plain ones count.
  std::string pa = plain_password(a.scrambled_password), pb = plain_password(b.scrambled_password);
  bool same_password = pa == pb;
  wipe(&pa);
  wipe(&pb);
  return same_name(a.name, b.name) && a.system == b.system && a.server == b.server && a.user == b.user &&
         a.port == b.port && a.service == b.service && a.path == b.path && a.protocol == b.protocol &&
         a.server_type == b.server_type && same_password && std::equal(std::begin(a.levels), std::end(a.levels), std::begin(b.levels)) &&
         std::equal(a.variables.begin(), a.variables.end(), b.variables.begin(), b.variables.end(), variables_equal);
}

StoreResult write_variables(bool system, const std::string &stored_name, const std::vector<VariableDoc> &variables) {
  CConnectInfo info;
  // The variables are added in list order and given to the saver all at once; an empty list hands
  // over none.
  for (const VariableDoc &v : variables) info.AddVariable(v.name.c_str(), v.description.c_str(), v.value.c_str());
  LONG rc = SaveUserVariablesResult(hive_of(system), stored_name.c_str(), info, PORTICO_CONNECTION_STORE);
  if (rc != ERROR_SUCCESS) return failed(rc, "cannot write the variables of '" + stored_name + "'");
  return {};
}

// The section is looked up under SOFTWARE\ODBC\ODBC.INI in the chosen hive. Any failure to open
// it, a refusal included, reads as no data source.
bool data_source_exists(bool system, const std::string &name) {
  HKEY key = nullptr;
  CString path = CString("SOFTWARE\\ODBC\\ODBC.INI\\") + name.c_str();
  if (RegOpenKeyEx(hive_of(system), path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

StoreResult remove_connection(bool system, const std::string &stored_name, bool *data_source) {
  // *data_source starts false, so every early return reports that no data source was removed.
  if (data_source) *data_source = false;
  LONG rc = RemoveConnectionKey(hive_of(system), PORTICO_CONNECTION_STORE, stored_name.c_str());
  // If the connection cannot be removed, the data source is left alone.
  if (rc != ERROR_SUCCESS) {
    return failed(rc, "cannot remove connection '" + stored_name + "' from " + store_name(system));
  }
  if (!data_source_exists(system, stored_name)) return {};
  // The installer writes a data source's section alone, without an entry under "ODBC Data Sources":
  // the section going is what counts.
  portico::detail::UnregisterDataSource(hive_of(system), stored_name.c_str());
  // Checking again after the unregister is what decides the outcome, since its own result is not
  // used. The connection is already gone at this point, so ERROR_CANTWRITE reports a removal that
  // is only half done.
  if (data_source_exists(system, stored_name)) {
    StoreResult kept;
    kept.code = ERROR_CANTWRITE;
    kept.message = "removed connection '" + stored_name + "', but its data source stays in the " +
                   hive_name(system) + " odbc.ini (remove it with 'portico dsn remove')";
    return kept;
  }
  // true only when a data source existed and is now gone.
  if (data_source) *data_source = true;
  return {};
}

}  // namespace portico
