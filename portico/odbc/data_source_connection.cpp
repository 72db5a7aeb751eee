// Connections seen as data sources: the hive of a connection or data source of a name, the connection
// behind a data source, and the variable list the ODBC driver sends at connect time.
#include "portico/data_source_connection.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "portico/connect_info.h"
#include "portico/management.h"
#include "portico/module.h"
#include "portico/registry_store.h"

namespace {

bool key_opens(HKEY hive, const CString &path) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(hive, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

}  // namespace

HKEY FindConnectionHive(const char *name) {
  if (!name || !*name) return nullptr;
  CString path = CString(PORTICO_CONNECTION_STORE) + "\\" + name;
  if (key_opens(HKEY_LOCAL_MACHINE, path)) return HKEY_LOCAL_MACHINE;
  if (key_opens(HKEY_CURRENT_USER, path)) return HKEY_CURRENT_USER;
  return nullptr;
}

HKEY FindDataSourceHive(const char *name) {
  if (name && *name && key_opens(HKEY_CURRENT_USER, CString("SOFTWARE\\ODBC\\ODBC.INI\\") + name)) {
    return HKEY_CURRENT_USER;
  }
  return HKEY_LOCAL_MACHINE;
}

int LoadDataSourceConnection(HKEY hive, const char *name, OmraConnection *record) {
  if (!record) return 0;
  record->SetConnectName(name);
  return LoadNamedConnection(hive, name, record);
}

char **Portico_TrlODBCOpenEnvVars(const char *data_source_name) {
  AFX_MANAGE_STATE(PorticoGetModuleState());
  const char *name = data_source_name ? data_source_name : "";
  CConnectInfo info;
  LoadConnectionVariables(FindDataSourceHive(name), name, info, PORTICO_CONNECTION_STORE);
  const auto &variables = info.Variables();
  auto **list = static_cast<char **>(std::calloc(variables.size() + 1, sizeof(char *)));
  if (!list) return nullptr;
  size_t filled = 0;
  for (const PorticoVariable &v : variables) {
    size_t size = static_cast<size_t>(v.name.GetLength() + v.value.GetLength()) + 2;
    char *text = static_cast<char *>(std::malloc(size));
    if (!text) break;  // a shorter list, still ended by its null pointer
    std::snprintf(text, size, "%s=%s", static_cast<LPCTSTR>(v.name), static_cast<LPCTSTR>(v.value));
    list[filled++] = text;
  }
  return list;
}

void Portico_TrlODBCCloseEnvVars(char **list) {
  if (!list) return;
  for (char **p = list; *p; ++p) std::free(*p);
  std::free(list);
}
