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

#include "omraplatform/wintypes.h"

namespace portico::detail {

BOOL InstallerWritePrivateProfileString(const char *section, const char *entry, const char *text,
                                        const char *file_name);
BOOL InstallerWriteDSNToIni(const char *dsn, const char *driver_description);
BOOL InstallerRemoveDSNFromIni(const char *dsn);

}  // namespace portico::detail
