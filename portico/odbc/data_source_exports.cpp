// The data-source exports that the ODBC driver's setup entry point hands its work to.
#include <cstring>

#include "odbc/data_source.h"
#include "odbc/installer.h"
#include "omraplatform/cstring.h"
#include "omraplatform/registry.h"
#include "portico.h"
#include "portico/connection.h"
#include "portico/data_source_connection.h"
#include "portico/data_sources.h"
#include "portico/module.h"
#include "portico/registry_store.h"

namespace portico::detail {

int RemoveDataSourceConnection(const char *name) {
  if (!name || !*name) return 0;
  HKEY hive = FindConnectionHive(name);
  if (!hive) return 0;
  // The connection goes with its variables, also when it never had any.
  return RemoveConnectionKey(hive, PORTICO_CONNECTION_STORE, name) == ERROR_SUCCESS ? 1 : 0;
}

}  // namespace portico::detail

extern "C" PORTICO_API int Portico_TrlODBCRemoveDSN(const char * /*unused*/, const char *name) {
  AFX_MANAGE_STATE(PorticoGetModuleState());
  if (!name || !*name) return 0;
  if (!portico::detail::InstallerRemoveDSNFromIni(name)) return 0;
  return portico::detail::RemoveDataSourceConnection(name);
}
