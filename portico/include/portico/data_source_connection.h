// Connections seen as ODBC data sources: which hive holds a connection or a data source of a name,
// loading the connection behind a data source, and the variable list the ODBC driver sends to the
// server at connect time.
#pragma once

#include "omraplatform/registry.h"
#include "portico/connection.h"
#include "portico/export.h"

// HKEY_LOCAL_MACHINE when the connection key of that name opens there, else HKEY_CURRENT_USER when it
// opens there, else null.
PORTICO_API HKEY FindConnectionHive(const char *name);
// HKEY_CURRENT_USER when the data source's section of that name exists in the user's odbc.ini
// (HKEY_CURRENT_USER\SOFTWARE\ODBC\ODBC.INI), else HKEY_LOCAL_MACHINE.
PORTICO_API HKEY FindDataSourceHive(const char *name);
// Sets the record's name, then loads the connection of that name from the hive (plain password, older
// value names accepted, ignore flag cleared) and appends its variables (the first ten). 1 when the key
// exists, else 0.
PORTICO_API int LoadDataSourceConnection(HKEY hive, const char *name, OmraConnection *record);

extern "C" {

// The variables of the data source's connection (defaults merged with its user variables, from the
// data source's hive) as "name=value" texts in an array ended by a null pointer. Never null: a data
// source without a connection gets the default variables, if any. Release with
// Portico_TrlODBCCloseEnvVars, never otherwise.
PORTICO_API char **Portico_TrlODBCOpenEnvVars(const char *data_source_name);
// Frees a list from Portico_TrlODBCOpenEnvVars; null is a harmless no-op.
PORTICO_API void Portico_TrlODBCCloseEnvVars(char **list);

}  // extern "C"
