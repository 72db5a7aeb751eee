// The data-source exports that the ODBC driver's setup entry point hands its work to.
#include <algorithm>
#include <cstring>

#include "dialogs/connection_list_dlg.h"
#include "odbc/data_source.h"
#include "odbc/installer.h"
#include "omraplatform/cstring.h"
#include "omraplatform/registry.h"
#include "portico.h"
#include "portico/connect_info.h"
#include "portico/connection.h"
#include "portico/data_sources.h"
#include "portico/module.h"
#include "portico/registry_store.h"

namespace portico::detail {
namespace {

const char kConnectionStore[] = "SOFTWARE\\OMRA\\Connection Names";

// Deletes a key with every key below it. ERROR_SUCCESS only when all of it went.
LONG delete_tree(HKEY parent, const char *name) {
  HKEY key = nullptr;
  LONG status = RegOpenKeyEx(parent, name, 0, KEY_ALL_ACCESS, &key);
  if (status != ERROR_SUCCESS) return status;
  char child[256];
  for (;;) {
    DWORD length = sizeof child;
    // Always the first remaining subkey: each one deleted moves the next one up.
    status = RegEnumKeyEx(key, 0, child, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status == ERROR_SUCCESS) status = delete_tree(key, child);
    if (status != ERROR_SUCCESS) {
      RegCloseKey(key);
      return status;
    }
  }
  RegCloseKey(key);
  return RegDeleteKey(parent, name);
}

}  // namespace

HKEY FindConnectionHiveOfName(const char *name) {
  for (HKEY hive : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    HKEY key = nullptr;
    CString sub = CString(kConnectionStore) + "\\" + name;
    if (RegOpenKeyEx(hive, sub, 0, KEY_READ, &key) == ERROR_SUCCESS) {
      RegCloseKey(key);
      return hive;
    }
  }
  return nullptr;
}

int RemoveDataSourceConnection(const char *name) {
  if (!name || !*name) return 0;
  HKEY hive = FindConnectionHiveOfName(name);
  if (!hive) return 0;
  HKEY key = nullptr;
  CString sub = CString(kConnectionStore) + "\\" + name;
  if (RegOpenKeyEx(hive, sub, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 0;
  LONG status = delete_tree(key, "User Variables");
  RegCloseKey(key);
  // A connection that never had variables has no "User Variables" key to delete.
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return 0;
  if (RegOpenKeyEx(hive, kConnectionStore, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 0;
  status = RegDeleteKey(key, name);
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? 1 : 0;
}

// The connection of a data source, as the Configure operation edits it: 1 when its key exists in hive.
int load_data_source_connection(HKEY hive, const char *name, OmraConnection *record) {
  record->SetConnectName(name);
  StoredConnection stored;
  if (!ReadStoredConnection(hive, kConnectionStore, name, &stored)) return 0;
  auto text = [&stored](int field) -> const char * {
    return stored.found[field] ? static_cast<const char *>(stored.text[field]) : nullptr;
  };
  record->SetUserName(text(PORTICO_FIELD_USER));
  record->SetPassword(text(PORTICO_FIELD_PASSWORD));
  record->SetNodeName(text(PORTICO_FIELD_SERVER));
  record->SetProtocol(text(PORTICO_FIELD_PROTOCOL));
  record->SetPortNumber(text(PORTICO_FIELD_PORT_NUMBER));
  record->SetService(text(PORTICO_FIELD_SERVICE));
  record->SetDictPath(text(PORTICO_FIELD_PATH));
  record->SetServerType(text(PORTICO_FIELD_SERVER_TYPE));
  record->m_nDebugLevel = stored.Level(PORTICO_FIELD_DEBUG_LEVEL, 0);
  record->m_nSelTestLevel = stored.Level(PORTICO_FIELD_SEL_TEST_LEVEL, 0);
  record->m_nDspDebug = stored.Level(PORTICO_FIELD_DSP_DEBUG, 0);
  record->m_nIpcClientDebug = stored.Level(PORTICO_FIELD_IPC_CLIENT_DEBUG, 0);
  record->m_nIpcServerDebug = stored.Level(PORTICO_FIELD_IPC_SERVER_DEBUG, 0);
  record->m_nIgnoreVars = 0;
  record->m_hHive = hive;
  CConnectInfo variables;
  LoadConnectionVariables(hive, name, variables, kConnectionStore);
  for (const PorticoVariable &v : variables.Variables()) {
    if (!record->AddEnvVar(v.name, v.description, v.value)) break;
  }
  return 1;
}

}  // namespace portico::detail

extern "C" PORTICO_API int Portico_TrlODBCRemoveDSN(const char * /*unused*/, const char *name) {
  if (!name || !*name) return 0;
  if (!portico::detail::InstallerRemoveDSNFromIni(name)) return 0;
  return portico::detail::RemoveDataSourceConnection(name);
}

extern "C" PORTICO_API int Portico_TrlODBCAddDSN(const char *driver_description, char *name_buffer) {
  AFX_MANAGE_STATE(PorticoGetModuleState());
  HKEY hive = portico::detail::ProbeInstallerHive();
  // The help file lies beside the registered driver; without a registration there is none.
  CString help_file;
  CString driver_file = portico::detail::RegisteredDriverFile(driver_description);
  if (!driver_file.IsEmpty()) {
    int slash = std::max(driver_file.ReverseFind('\\'), driver_file.ReverseFind('/'));
    help_file = slash >= 0 ? driver_file.Left(slash + 1) + "trlodbc.hlp" : CString("trlodbc.hlp");
  }
  CConnectionListDlg list(help_file, PORTICO_CONNECTION_STORE, driver_description, nullptr);
  list.m_hHive = hive;
  list.m_nDataSource = 1;
  list.m_pszNameBuffer = name_buffer;
  return list.AddConnection();
}

extern "C" PORTICO_API int Portico_TrlODBCConfigDSN(const char *driver_description, const char *name) {
  AFX_MANAGE_STATE(PorticoGetModuleState());
  if (!name || !*name) return 0;
  HKEY hive = portico::detail::ProbeInstallerHive();
  OmraConnection record;
  if (!portico::detail::load_data_source_connection(hive, name, &record)) return 0;
  CConnectionListDlg list("trlodbc.hlp", PORTICO_CONNECTION_STORE, driver_description, nullptr);
  list.m_pCurrentConnection = &record;
  list.m_hHive = hive;
  list.m_nDataSource = 1;
  int result = list.ConfigureConnection();
  list.m_pCurrentConnection = nullptr;
  return result;
}
