// A connection key of the store: the value names, the mapping of values to a record, the named reader,
// the one writer of a whole key, and the one remover.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "connections/key_tree.h"
#include "connections/record_variables.h"
#include "omraplatform/dialog.h"
#include "omrautils/encrypt.h"
#include "portico/connect_info.h"
#include "portico/connection.h"
#include "portico/module.h"
#include "portico/registry_store.h"
#include "portico/store_transaction.h"
#include "resources/resource.h"

namespace {

// current is the value name that is written and read first. older, where set, is an earlier name
// that is still read and, on request, removed when writing.
struct FieldNames {
  LPCTSTR current;
  LPCTSTR older;
};

// Indexed by PorticoConnectionField, in writing order.
const FieldNames kFields[PORTICO_FIELD_COUNT] = {
    {"server", "node"},
    {"user", "uid"},
    {"protocol", nullptr},
    {"port number", "dispatcher"},
    {"service", nullptr},
    {"path", "path_name"},
    {"user password", "pwd"},
    {"servertype", nullptr},
    {"debug_lvl", nullptr},
    {"sel_test_lvl", nullptr},
    {"dsp_debug_lvl", nullptr},
    {"ipc_client_debug_lvl", nullptr},
    {"ipc_server_debug_lvl", nullptr},
};

// Passwords are stored in the form CEncrypt::Encrypt gives, and this turns them back into plain
// text.
CString unscramble(LPCTSTR data) {
  CString plain;
  CEncrypt::Decrypt(data, &plain);
  return plain;
}

}  // namespace

namespace portico::detail {

// Builds a REG_SZ value whose data carries the terminating NUL. Null text is stored as an empty
// string, that is, one NUL byte.
OmraRegistryTree::Value TextValue(LPCTSTR name, LPCTSTR text) {
  const char *data = text ? text : "";
  return {name, REG_SZ, std::string(data, std::strlen(data) + 1)};
}

// Enumerates until RegEnumKeyEx fails. Running out of items is reported as success; any other
// failure goes out through result, together with the names gathered so far.
std::vector<CString> SubkeyNames(HKEY key, LONG *result) {
  std::vector<CString> names;
  char name[1024];
  LONG rc = ERROR_SUCCESS;
  for (DWORD index = 0;; ++index) {
    // RegEnumKeyEx overwrites length with the name's length, so it is reset to the buffer size for
    // each index.
    DWORD length = sizeof name;
    rc = RegEnumKeyEx(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) break;
    names.emplace_back(name, static_cast<int>(length));
  }
  if (result) *result = rc == ERROR_NO_MORE_ITEMS ? ERROR_SUCCESS : rc;
  return names;
}

// Deletes a key and every key below it, depth first, and returns the first failure. A child that
// is already gone is passed over.
LONG DeleteKeyTree(HKEY hive, const CString &path) {
  HKEY key = nullptr;
  LONG rc = PorticoOpenKey(hive, path, KEY_READ, &key);
  if (rc != ERROR_SUCCESS) return rc;
  // Collect the subkey names first: deleting while enumerating would shift the indexes.
  std::vector<CString> children = SubkeyNames(key);
  RegCloseKey(key);
  for (auto child = children.rbegin(); child != children.rend(); ++child) {
    rc = DeleteKeyTree(hive, path + "\\" + *child);
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return rc;
  }
  return PorticoDeleteKey(hive, path);
}

}  // namespace portico::detail

// Out-of-range fields give null.
LPCTSTR PorticoFieldValueName(int field) {
  return field >= 0 && field < PORTICO_FIELD_COUNT ? kFields[field].current : nullptr;
}

// Gives null for out-of-range fields and for fields that have no older name.
LPCTSTR PorticoFieldOlderName(int field) {
  return field >= 0 && field < PORTICO_FIELD_COUNT ? kFields[field].older : nullptr;
}

// Returns fallback when the field is out of range or was not found. Otherwise it returns atoi of
// the field's text, so "3x" gives 3 and non-numeric text gives 0.
int StoredConnection::Level(int field, int fallback) const {
  if (field < 0 || field >= PORTICO_FIELD_COUNT || !found[field]) return fallback;
  return std::atoi(text[field]);
}

// Maps one stored value onto the record, matching names without regard to case and accepting older
// names. Returns 1 for a known name and 0 for an empty or unknown one. Texts go through the
// setters, so they are trimmed and an empty one becomes null; levels go through atoi, where null
// gives 0.
int ApplyConnectionValue(LPCTSTR value_name, LPCTSTR data, OmraConnection &record) {
  if (!value_name || !*value_name) return 0;
  CString name = value_name;
  name.MakeLower();
  if (name == "user" || name == "uid") {
    record.SetUserName(data);
  } else if (name == "service") {
    record.SetService(data);
  } else if (name == "server" || name == "node") {
    record.SetNodeName(data);
  } else if (name == "protocol") {
    record.SetProtocol(data);
  } else if (name == "servertype") {
    record.SetServerType(data);
  } else if (name == "port number" || name == "dispatcher") {
    record.SetPortNumber(data);
  } else if (name == "path" || name == "path_name") {
    record.SetDictPath(data);
  } else if (name == "user password" || name == "pwd") {
    record.SetPassword(unscramble(data));
  } else if (name == "debug_lvl") {
    record.m_nDebugLevel = std::atoi(data ? data : "");
  } else if (name == "sel_test_lvl") {
    record.m_nSelTestLevel = std::atoi(data ? data : "");
  } else if (name == "dsp_debug_lvl") {
    record.m_nDspDebug = std::atoi(data ? data : "");
  } else if (name == "ipc_client_debug_lvl") {
    record.m_nIpcClientDebug = std::atoi(data ? data : "");
  } else if (name == "ipc_server_debug_lvl") {
    record.m_nIpcServerDebug = std::atoi(data ? data : "");
  } else {
    return 0;
  }
  return 1;
}

// Reads every field of one connection key inside a read step. Returns 0 only when values is null
// or the key cannot be opened. A field that is not found keeps found false and its text empty.
int ReadStoredConnection(HKEY hive, LPCTSTR base_path, LPCTSTR name, StoredConnection *values) {
  if (!values) return 0;
  *values = StoredConnection();
  PorticoStoreTransaction snapshot(PorticoStoreTransaction::kRead);
  CRegistry key;
  if (!key.OpenKey(hive, CString(base_path) + "\\" + name)) return 0;
  for (int field = 0; field < PORTICO_FIELD_COUNT; ++field) {
    CString text;
    bool found = key.GetKeyData(kFields[field].current, text) != 0;
    // The older name is read only when the current one is missing, so the current name wins when
    // both exist.
    if (!found && kFields[field].older) found = key.GetKeyData(kFields[field].older, text) != 0;
    if (!found) continue;
    values->found[field] = true;
    values->text[field] = field == PORTICO_FIELD_PASSWORD ? unscramble(text) : text;
  }
  key.CloseKey();
  return 1;
}

namespace {

// The key writer's work inside its write step. *variables_failed: the variables key could not be written.
LONG write_connection_key(HKEY hive, LPCTSTR base_path, const OmraConnection &record, unsigned options,
                          bool *variables_failed) {
  // The key lives at base_path\name. PorticoCreateKey opens it or creates it and reports which one
  // through disposition.
  CString path = CString(base_path) + "\\" + record.m_pszConnectName;
  HKEY key = nullptr;
  DWORD disposition = 0;
  LONG rc = PorticoCreateKey(hive, path, KEY_WRITE, &key, &disposition);
  if (rc != ERROR_SUCCESS) return rc;

  // A newly created key has no older names, so they are removed only from a key that already
  // existed.
  if ((options & PORTICO_WRITE_REMOVE_OLDER_NAMES) && disposition == REG_OPENED_EXISTING_KEY) {
    for (LPCTSTR older : {"node", "pwd", "uid", "path_name", "dispatcher"}) RegDeleteValue(key, older);
  }

  CString password;
  // With no password, password stays empty and is written as a value of length 0.
  if (record.m_pszPassword) CEncrypt::Encrypt(record.m_pszPassword, &password);
  // The first two levels are written as numbers and the last three as flags; for example, a dsp
  // debug level of 2 is written as "1".
  char levels[5][16];
  std::snprintf(levels[0], sizeof levels[0], "%d", record.m_nDebugLevel);
  std::snprintf(levels[1], sizeof levels[1], "%d", record.m_nSelTestLevel);
  std::snprintf(levels[2], sizeof levels[2], "%s", record.m_nDspDebug ? "1" : "0");
  std::snprintf(levels[3], sizeof levels[3], "%s", record.m_nIpcClientDebug ? "1" : "0");
  std::snprintf(levels[4], sizeof levels[4], "%s", record.m_nIpcServerDebug ? "1" : "0");
  // Ordered like kFields. The password entry is null because it is written separately below.
  const char *texts[PORTICO_FIELD_COUNT] = {
      record.m_pszNodeName, record.m_pszUserName, record.m_pszProtocol, record.m_pszPortNumber,
      record.m_pszService,  record.m_pszDictPath, nullptr,              record.m_pszServerType,
      levels[0],            levels[1],            levels[2],            levels[3],
      levels[4]};
  // Every value in one write.
  OmraRegistryTree values;
  values.values.reserve(PORTICO_FIELD_COUNT);
  for (int field = 0; field < PORTICO_FIELD_COUNT; ++field) {
    if (field == PORTICO_FIELD_PASSWORD) {
      // The scrambled form holds no NUL and is stored without one; no password is a value of length 0.
      values.values.push_back(
          {kFields[field].current, REG_BINARY, std::string((LPCTSTR)password, static_cast<size_t>(password.GetLength()))});
    } else {
      values.values.push_back(portico::detail::TextValue(kFields[field].current, texts[field]));
    }
  }
  rc = OmraRegWriteTree(key, nullptr, values);
  RegCloseKey(key);
  // PORTICO_WRITE_VALUES_ONLY ends the work after the values and leaves the variables key as it
  // is.
  if (rc != ERROR_SUCCESS || (options & PORTICO_WRITE_VALUES_ONLY)) return rc;

  CConnectInfo variables;
  PorticoAddRecordVariables(record, variables);
  // The variables are built from the record and saved under the connection. Only a failure here
  // sets *variables_failed.
  rc = SaveUserVariablesResult(hive, record.m_pszConnectName, variables, base_path);
  *variables_failed = rc != ERROR_SUCCESS;
  return rc;
}

}  // namespace

// Writes a connection key with its values and, unless the options ask for values only, its
// variables. A record without a connection name is refused with ERROR_INVALID_PARAMETER. Returns
// the first failure or the result of the commit.
LONG WriteConnectionKey(HKEY hive, LPCTSTR base_path, const OmraConnection &record, unsigned options) {
  if (!record.m_pszConnectName) return ERROR_INVALID_PARAMETER;
  bool variables_failed = false;
  LONG rc;
  {
    // The whole key or nothing: a failure part way leaves the key as it was.
    PorticoStoreTransaction step(PorticoStoreTransaction::kWrite);
    rc = write_connection_key(hive, base_path, record, options, &variables_failed);
    // Commits only after every write succeeded; a step that ends uncommitted leaves the store as
    // it was.
    if (rc == ERROR_SUCCESS) rc = step.Commit();
  }
  // Shown once the step has ended, so that no other writer waits for the message box.
  if (variables_failed && (options & PORTICO_WRITE_REPORT)) {
    // Switches to the module's state so the message text is found among its resources.
    AFX_MANAGE_STATE(PorticoGetModuleState());
    AfxMessageBox(IDS_REGISTRY_WRITE_ERROR, MB_OK);
  }
  return rc;
}

// Removes the named connection and every key below it, committing only when the whole tree was
// deleted. A null or empty name is refused.
LONG RemoveConnectionKey(HKEY hive, LPCTSTR base_path, LPCTSTR name) {
  if (!name || !*name) return ERROR_INVALID_PARAMETER;
  PorticoStoreTransaction step(PorticoStoreTransaction::kWrite);
  LONG rc = portico::detail::DeleteKeyTree(hive, CString(base_path) + "\\" + name);
  return rc == ERROR_SUCCESS ? step.Commit() : rc;
}

// Returns a static text for a registry error code, which the caller must not free. Any code not
// listed gives "registry error".
LPCTSTR PorticoRegistryErrorText(LONG code) {
  switch (code) {
    case ERROR_SUCCESS:
      return "success";
    case ERROR_FILE_NOT_FOUND:
      return "not found";
    case ERROR_ACCESS_DENIED:
      return "access denied (no permission to write the registry store, or the key still has subkeys)";
    case ERROR_INVALID_HANDLE:
      return "invalid registry handle";
    case ERROR_OUTOFMEMORY:
      return "out of memory";
    case ERROR_INVALID_PARAMETER:
      return "invalid name or value for the registry";
    case ERROR_MORE_DATA:
      return "a name or value in it is too long to read";
    case ERROR_BUSY:
      return "the registry store is busy (another process holds it)";
    case ERROR_BADDB:
      return "the registry store is corrupt or not a registry store";
    case ERROR_BADKEY:
      return "the registry key is invalid";
    case ERROR_CANTOPEN:
      return "the registry store cannot be opened";
    case ERROR_CANTREAD:
      return "the registry store cannot be read";
    case ERROR_CANTWRITE:
      return "the registry store cannot be written";
    case ERROR_REGISTRY_IO_FAILED:
      return "input/output error on the registry store";
    case ERROR_KEY_DELETED:
      return "the registry key was deleted meanwhile";
    default:
      return "registry error";
  }
}
