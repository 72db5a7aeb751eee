// Loading a connection and its server variables from the store, and saving its user variables.
#include <strings.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "omraplatform/dialog.h"
#include "connections/key_tree.h"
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

// Deletes the subkey name of the open variables key after the keys directly below it (whose own
// deletion may be refused; the variable key's then is).
LONG delete_variable_key(HKEY variables, const CString &name) {
  HKEY variable = nullptr;
  LONG rc = RegOpenKeyEx(variables, name, 0, KEY_READ | KEY_WRITE, &variable);
  if (rc != ERROR_SUCCESS) return rc;
  std::vector<CString> children = portico::detail::SubkeyNames(variable);
  for (auto it = children.rbegin(); it != children.rend(); ++it) RegDeleteKey(variable, *it);
  RegCloseKey(variable);
  return RegDeleteKey(variables, name);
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
  HKEY key = nullptr;
  if (PorticoOpenKey(default_flag ? HKEY_LOCAL_MACHINE : hive, key_path, KEY_READ, &key) != ERROR_SUCCESS) return;
  // The key with its variables read whole: one step of the store, whatever their number.
  OmraRegistryTree tree;
  LONG rc = OmraRegReadTree(key, nullptr, &tree);
  RegCloseKey(key);
  if (rc == ERROR_SUCCESS) portico::detail::VariablesOfTree(tree, list);
}

void LoadConnectionVariables(HKEY hive, LPCTSTR name, CConnectInfo &info, LPCTSTR base_path) {
  std::vector<PorticoVariable> defaults;
  ReadVariableKey(HKEY_LOCAL_MACHINE, defaults, PORTICO_DEFAULT_VARIABLES, 1);
  portico::detail::LoadConnectionVariablesWith(defaults, hive, name, info, base_path);
}

namespace portico::detail {

namespace {

// A value's data as text: up to its first NUL.
CString data_text(const std::string &data) {
  std::string_view text = ValueText(data);
  return CString(text.data(), static_cast<int>(text.size()));
}

// The data of the entry called name (matched with case) of a key as the key's cached listing gives its
// entries: first its subkeys, each with the data of the value at the same place, then its values.
bool entry_data(const OmraRegistryTree &key, const char *name, CString *data) {
  for (size_t i = 0; i < key.subkeys.size(); ++i) {
    if (key.subkeys[i].name != name) continue;
    *data = i < key.values.size() ? data_text(key.values[i].data) : CString();
    return true;
  }
  for (const OmraRegistryTree::Value &value : key.values) {
    if (value.name != name) continue;
    *data = data_text(value.data);
    return true;
  }
  return false;
}

const OmraRegistryTree *subkey_named(const OmraRegistryTree &key, const std::string &name) {
  for (const OmraRegistryTree &sub : key.subkeys) {
    if (strcasecmp(sub.name.c_str(), name.c_str()) == 0) return &sub;
  }
  return nullptr;
}

}  // namespace

void VariablesOfTree(const OmraRegistryTree &key, std::vector<PorticoVariable> &list) {
  list.clear();
  // Every entry of the key names a variable: its subkeys, then its values (whose variable key, when one
  // of that name exists, is read the same way).
  auto add = [&](const std::string &name) {
    if (name.empty()) return;
    PorticoVariable variable{CString(name.c_str()), CString(), CString()};
    if (const OmraRegistryTree *sub = subkey_named(key, name)) {
      entry_data(*sub, "Description", &variable.description);
      entry_data(*sub, "Value", &variable.value);
    }
    list.push_back(variable);
  };
  for (const OmraRegistryTree &sub : key.subkeys) add(sub.name);
  for (const OmraRegistryTree::Value &value : key.values) add(value.name);
}

void LoadConnectionVariablesWith(const std::vector<PorticoVariable> &defaults, HKEY hive, LPCTSTR name,
                                 CConnectInfo &info, LPCTSTR base_path) {
  info.m_hHive = hive;
  info.m_strConnectName = name;
  info.DeleteAllVariables();
  std::vector<PorticoVariable> users;
  ReadVariableKey(hive, users, variables_path(base_path, name), 0);
  MergeVariables(defaults, users, info);
}

void MergeVariables(const std::vector<PorticoVariable> &defaults, const std::vector<PorticoVariable> &users,
                    CConnectInfo &info) {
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
  LONG rc = PorticoCreateKey(hive, path, KEY_READ | KEY_WRITE, &key);
  if (rc != ERROR_SUCCESS) return rc;

  // The key is opened once and worked on through its handle, each variable written once: the cost
  // grows with the number of variables, not with its square (a key wrapper that reloads its listing
  // after every change would read all of them again for each one).
  std::vector<CString> present = portico::detail::SubkeyNames(key, &rc);
  if (rc != ERROR_SUCCESS) {
    RegCloseKey(key);
    return rc;
  }
  // A variable key goes with the keys directly below it. One that stays (the store refused its deletion)
  // would still be read as a variable: that is the save's failure, and nothing new is written.
  for (auto old = present.rbegin(); old != present.rend() && rc == ERROR_SUCCESS; ++old) {
    rc = delete_variable_key(key, *old);
    if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
  }
  // The new variables in one write.
  OmraRegistryTree variables;
  for (const PorticoVariable &v : info.Variables()) {
    if (v.name.IsEmpty()) continue;
    OmraRegistryTree &variable = variables.subkeys.emplace_back();
    variable.name = (LPCTSTR)v.name;
    variable.values = {portico::detail::TextValue("Description", v.description),
                       portico::detail::TextValue("Value", v.value)};
  }
  if (rc == ERROR_SUCCESS) rc = OmraRegWriteTree(key, nullptr, variables);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? step.Commit() : rc;
}

void SaveUserVariables(HKEY hive, LPCTSTR name, CConnectInfo &info, LPCTSTR base_path) {
  if (SaveUserVariablesResult(hive, name, info, base_path) != ERROR_SUCCESS) {
    AFX_MANAGE_STATE(PorticoGetModuleState());
    AfxMessageBox(IDS_REGISTRY_WRITE_ERROR, MB_OK);
  }
}
