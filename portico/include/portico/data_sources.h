// The data-source entry points: what the ODBC driver's setup entry point (and Portico's own setup
// library for unixODBC, libporticosetup.so) calls to add, configure and remove a data source together
// with the connection of the same name. A data source lives in the hive the ODBC installer is set to
// (user or system odbc.ini), and so does its connection.
#pragma once

#include "portico/export.h"

extern "C" {

// The width a name buffer given to Portico_TrlODBCAddDSN must have: the longest connection name and
// its terminating zero.
#define PORTICO_DSN_NAME_BUFFER 128

// Runs the Setup dialog for a new connection and, on OK, registers its data source with the installer
// and writes the connection. driver_description: null or empty for "TRLODBC (English) Driver 32".
// name_buffer: null, or a buffer of PORTICO_DSN_NAME_BUFFER characters that receives the new name
// (never more than that, always terminated). 1 when the connection and its data source were created.
PORTICO_API int Portico_TrlODBCAddDSN(const char *driver_description, char *name_buffer);
// Runs the Setup dialog on the connection of that name in the installer's hive; a new name moves the
// connection, its variables and its data source. 0 without a dialog when there is no such connection;
// else 1 when the user confirmed the dialog.
PORTICO_API int Portico_TrlODBCConfigDSN(const char *driver_description, const char *name);
// Removes the data source through the installer, then the connection of that name (machine hive
// first). The first argument is not used. 0 for an empty name (the installer is not called), when
// the installer refuses, or when the connection could not be removed.
PORTICO_API int Portico_TrlODBCRemoveDSN(const char *unused, const char *name);

}  // extern "C"
