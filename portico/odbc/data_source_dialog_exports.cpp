// The data-source exports that run the Setup dialog: Add and Configure, in the hive the ODBC installer
// is set to.
#include <algorithm>

#include "portico/dialogs/connection_list_dlg.h"
#include "odbc/data_source.h"
#include "portico/connection.h"
#include "portico/data_source_connection.h"
#include "portico/data_sources.h"
#include "portico/module.h"
#include "portico/registry_store.h"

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
  if (!LoadDataSourceConnection(hive, name, &record)) return 0;
  CConnectionListDlg list("trlodbc.hlp", PORTICO_CONNECTION_STORE, driver_description, nullptr);
  list.m_pCurrentConnection = &record;
  list.m_hHive = hive;
  list.m_nDataSource = 1;
  int result = list.ConfigureConnection();
  list.m_pCurrentConnection = nullptr;
  return result;
}
