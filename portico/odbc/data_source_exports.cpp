// The data-source exports that the ODBC driver's setup entry point hands its work to.
#include <cstring>

#include "odbc/data_source.h"
#include "odbc/data_source_exports.h"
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
  // The connection goes with its variables, also when it never had any.
  return RemoveConnectionKey(hive, kConnectionStore, name) == ERROR_SUCCESS ? 1 : 0;
}

// The connection of a data source, as the Configure operation edits it: 1 when its key exists in hive.
int LoadDataSourceConnectionRecord(HKEY hive, const char *name, OmraConnection *record) {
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
  AFX_MANAGE_STATE(PorticoGetModuleState());
  if (!name || !*name) return 0;
  if (!portico::detail::InstallerRemoveDSNFromIni(name)) return 0;
  return portico::detail::RemoveDataSourceConnection(name);
}
