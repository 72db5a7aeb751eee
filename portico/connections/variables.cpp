// Loading a connection and its server variables from the store, and saving its user variables.
#include <cstdlib>

#include "omraplatform/dialog.h"
#include "connections/variables_merge.h"
#include "portico/connect_info.h"
#include "portico/module.h"
#include "portico/registry_store.h"
#include "portico/store_transaction.h"
#include "resources/resource.h"

namespace {

CString key_path(LPCTSTR base_path, LPCTSTR name) { return CString(base_path) + "\\" + name; }

CString variables_path(LPCTSTR base_path, LPCTSTR name) {
  return key_path(base_path, name) + "\\" + PORTICO_USER_VARIABLES;
}

CString trimmed_right(const CString &text) {
  CString copy = text;
  copy.TrimRight();
  return copy;
}

}  // namespace

void LoadConnectInfo(HKEY hive, LPCTSTR name, CConnectInfo &info, LPCTSTR base_path) {
  info.m_strConnectName = name;
  PorticoStoreTransaction snapshot(PorticoStoreTransaction::kRead);  // the values and variables of one moment
  StoredConnection stored;
  if (ReadStoredConnection(hive, base_path, name, &stored)) {
    struct {
      int field;
      CString *target;
    } const texts[] = {
        {PORTICO_FIELD_SERVER, &info.m_strServer},      {PORTICO_FIELD_SERVICE, &info.m_strService},
        {PORTICO_FIELD_PROTOCOL, &info.m_strProtocol},  {PORTICO_FIELD_USER, &info.m_strUser},
        {PORTICO_FIELD_PORT_NUMBER, &info.m_strPortNumber}, {PORTICO_FIELD_PATH, &info.m_strPath},
        {PORTICO_FIELD_PASSWORD, &info.m_strPassword},
    };
    for (const auto &t : texts) {
      if (stored.found[t.field]) *t.target = stored.text[t.field];
    }
    info.m_nDebugLevel = stored.Level(PORTICO_FIELD_DEBUG_LEVEL, info.m_nDebugLevel);
    info.m_nSelTestLevel = stored.Level(PORTICO_FIELD_SEL_TEST_LEVEL, info.m_nSelTestLevel);
    info.m_nDspDebug = stored.Level(PORTICO_FIELD_DSP_DEBUG, info.m_nDspDebug);
    info.m_nIpcClientDebug = stored.Level(PORTICO_FIELD_IPC_CLIENT_DEBUG, info.m_nIpcClientDebug);
    info.m_nIpcServerDebug = stored.Level(PORTICO_FIELD_IPC_SERVER_DEBUG, info.m_nIpcServerDebug);
  }
  LoadConnectionVariables(hive, name, info, base_path);
}

void LoadConnectInfoDefault(HKEY hive, LPCTSTR name, CConnectInfo &info) {
  LoadConnectInfo(hive, name, info, PORTICO_CONNECTION_STORE);
}

void ReadVariableKey(HKEY hive, std::vector<PorticoVariable> &list, LPCTSTR key_path, int default_flag) {
  list.clear();
  CRegistry key;
  key.OpenKey(default_flag ? HKEY_LOCAL_MACHINE : hive, key_path);
  for (int i = 0; i < key.Count(); ++i) {
    CString name;
    key.GetKeyName(i, name);
    CString description, value;
    CRegistry variable;
    if (key.OpenChildKey(name, variable)) {
      // The two value names are matched with case, unlike the rest of the store.
      bool has_description = false, has_value = false;
      for (int j = 0; j < variable.Count(); ++j) {
        CString entry;
        variable.GetKeyName(j, entry);
        if (!has_description && entry == "Description") has_description = variable.GetKeyData(j, description);
        if (!has_value && entry == "Value") has_value = variable.GetKeyData(j, value);
      }
    }
    if (!name.IsEmpty()) list.push_back({name, description, value});
  }
}

void LoadConnectionVariables(HKEY hive, LPCTSTR name, CConnectInfo &info, LPCTSTR base_path) {
  std::vector<PorticoVariable> defaults;
  ReadVariableKey(HKEY_LOCAL_MACHINE, defaults, PORTICO_DEFAULT_VARIABLES, 1);
  portico::detail::LoadConnectionVariablesWith(defaults, hive, name, info, base_path);
}

namespace portico::detail {

void LoadConnectionVariablesWith(const std::vector<PorticoVariable> &defaults, HKEY hive, LPCTSTR name,
                                 CConnectInfo &info, LPCTSTR base_path) {
  info.m_hHive = hive;
  info.m_strConnectName = name;
  info.DeleteAllVariables();
  std::vector<PorticoVariable> users;
  ReadVariableKey(hive, users, variables_path(base_path, name), 0);
  for (const PorticoVariable &d : defaults) {
    const PorticoVariable *chosen = &d;
    for (size_t i = 0; i < users.size(); ++i) {
      if (users[i].name == d.name) {
        chosen = &users[i];
        break;
      }
    }
    CString value = trimmed_right(chosen->value);
    if (!value.IsEmpty()) info.AddVariable(chosen->name, chosen->description, value);
  }
  for (size_t i = 0; i < users.size(); ++i) {
    bool has_default = false;
    for (const PorticoVariable &d : defaults) has_default = has_default || d.name == users[i].name;
    if (has_default) continue;
    CString value = trimmed_right(users[i].value);
    if (!value.IsEmpty()) info.AddVariable(users[i].name, users[i].description, value);
  }
}

}  // namespace portico::detail

LONG SaveUserVariablesResult(HKEY hive, LPCTSTR name, CConnectInfo &info, LPCTSTR base_path) {
  info.m_hHive = hive;
  info.m_strConnectName = name;
  // All the new variables or the old ones: a failure part way leaves them as they were.
  PorticoStoreTransaction step(PorticoStoreTransaction::kWrite);
  CString path = variables_path(base_path, name);
  // Creating the key with write access first proves that the store takes writes, so that nothing is
  // deleted when the new variables could not be written.
  HKEY key = nullptr;
  LONG rc = PorticoCreateKey(hive, path, KEY_WRITE, &key);
  if (rc != ERROR_SUCCESS) return rc;
  RegCloseKey(key);
  CRegistry variables;
  if (!variables.OpenKey(hive, path)) return variables.LastError();

  // A variable key that stays (the store refused its deletion) would still be read as a variable: that
  // is the save's failure, and nothing new is written. The cache lists the values after the subkeys;
  // those entries name no key and are passed over.
  for (int i = variables.Count() - 1; i >= 0; --i) {
    CString variable_name;
    variables.GetKeyName(i, variable_name);
    CRegistry variable;
    if (!variables.OpenChildKey(variable_name, variable)) {
      if (variable.LastError() != ERROR_FILE_NOT_FOUND) return variable.LastError();
      continue;
    }
    for (int j = variable.Count() - 1; j >= 0; --j) variable.DeleteKey(j);
    variable.CloseKey();
    if (!variables.DeleteKey(variable_name) && variables.LastError() != ERROR_FILE_NOT_FOUND) {
      return variables.LastError();
    }
  }
  for (const PorticoVariable &v : info.Variables()) {
    if (v.name.IsEmpty()) continue;
    if (!variables.AddKey(v.name)) {
      rc = variables.LastError();
      break;
    }
    CRegistry variable;
    if (!variables.OpenChildKey(v.name, variable) || !variable.ChangeKeyData("Description", v.description) ||
        !variable.ChangeKeyData("Value", v.value)) {
      rc = variable.LastError() != ERROR_SUCCESS ? variable.LastError() : ERROR_CANTWRITE;
      break;
    }
  }
  variables.CloseKey();
  return rc == ERROR_SUCCESS ? step.Commit() : rc;
}

void SaveUserVariables(HKEY hive, LPCTSTR name, CConnectInfo &info, LPCTSTR base_path) {
  if (SaveUserVariablesResult(hive, name, info, base_path) != ERROR_SUCCESS) {
    AFX_MANAGE_STATE(PorticoGetModuleState());
    AfxMessageBox(IDS_REGISTRY_WRITE_ERROR, MB_OK);
  }
}
