// The binding to the ODBC installer: unixODBC's libodbcinst.so.2, loaded with dlopen on the first call
// of one of its functions. $OMRA_ODBCINST_LIBRARY names another file to load instead ("none": load
// nothing), as for the registry's ODBC subtrees.
//
// Each call writes to whatever odbc.ini the installer is currently set to (its configuration mode, which
// SQLConfigDataSource and the ODBC administrator set before they call a setup library).
//
// When the library cannot be loaded, or lacks the function, the call returns FALSE and the user is told
// why in a message box; each such reason is told once per process.
#pragma once

#include "omraplatform/cstring.h"
#include "omraplatform/wintypes.h"
#include "portico/export.h"

namespace portico::detail {

BOOL InstallerWritePrivateProfileString(const char *section, const char *entry, const char *text,
                                        const char *file_name);
BOOL InstallerWriteDSNToIni(const char *dsn, const char *driver_description);
BOOL InstallerRemoveDSNFromIni(const char *dsn);

}  // namespace portico::detail

namespace portico::detail {

// Registers driver_description in odbcinst.ini through the installer (SQLInstallDriverEx): "Driver="
// the driver file and "Setup=" the setup library. 1 or 0 with *error set (the installer's message).
PORTICO_API int InstallerInstallDriver(const char *driver_description, const char *driver_file,
                                       const char *setup_file, CString *error);
// Takes the registration away (SQLRemoveDriver, all uses, data sources left alone). 1 or 0 with *error.
PORTICO_API int InstallerRemoveDriver(const char *driver_description, CString *error);

}  // namespace portico::detail
