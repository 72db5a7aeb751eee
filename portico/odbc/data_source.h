// The data-source side of a connection: the ODBC data source that bears a connection's name, in the
// same hive as the connection. Internal to Portico; exported only for its tests.
#pragma once

#include "omraplatform/cstring.h"
#include "omraplatform/registry.h"
#include "portico.h"

namespace portico::detail {

// The hive into which the ODBC installer currently writes data sources, found by asking it to write a
// probe section "@@@" and looking where it appeared. No "@@@" section is left in either odbc.ini
// afterwards that the registry can see. When the probe shows up nowhere, the user is told that the
// driver does not respond and the machine hive is returned.
PORTICO_API HKEY ProbeInstallerHive();

// The driver file registered for a driver description (the "driver" value of its odbcinst.ini
// section), or "" when the description is not registered.
PORTICO_API CString RegisteredDriverFile(const char *driver_description);

// Writes the data source's section (value "driver": the registered driver file, else "trlodbc.dll")
// and its entry under "ODBC Data Sources" in the hive's odbc.ini. 1 or 0.
PORTICO_API int RegisterDataSource(HKEY hive, const char *name, const char *driver_description);
// Deletes the data source's section, then its entry under "ODBC Data Sources". 1 only when both went.
PORTICO_API int UnregisterDataSource(HKEY hive, const char *name);

// Removes the connection of a data source, with its variables, from the machine hive when it is there,
// else from the user hive. 1 when it was found and removed.
PORTICO_API int RemoveDataSourceConnection(const char *name);

}  // namespace portico::detail
