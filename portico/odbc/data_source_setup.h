// The work of the setup library (ConfigDSN) when it is called without a window: a data source and its
// connection added, configured or removed from an attribute list alone. Internal to Portico; exported
// for libporticosetup.so and the tests.
#pragma once

#include "portico.h"

namespace portico::detail {

// The installer's requests, as ConfigDSN receives them.
enum : unsigned short {
  kRequestAddDsn = 1,
  kRequestConfigDsn = 2,
  kRequestRemoveDsn = 3,
  kRequestAddSystemDsn = 4,
  kRequestConfigSystemDsn = 5,
  kRequestRemoveSystemDsn = 6,
};

// attributes: "key=value" texts each ended by a zero, the list ended by an empty text. Keys compare
// without regard to case: "DSN" names the data source and its connection; "server", "user",
// "user password", "protocol", "port number", "service", "path", "servertype" and the five levels
// ("debug_lvl", "sel_test_lvl", "dsp_debug_lvl", "ipc_client_debug_lvl", "ipc_server_debug_lvl") set the
// connection's fields; other keys are refused. Add creates the connection (with the presets of a new one)
// in the hive the installer is set to and registers its data source through the installer; it refuses a
// name that exists already there. Configure changes the given fields of an existing connection (its
// variables stay) and registers its data source again. Remove is Portico_TrlODBCRemoveDSN. 1 or 0;
// *error (when given) receives why it failed.
PORTICO_API int ConfigureDataSourceFromAttributes(unsigned short request, const char *driver_description,
                                                  const char *attributes, CString *error);

}  // namespace portico::detail

namespace portico::detail {

// The files the driver registration names, found from the folder libportico.so was loaded from: the
// setup library omra/libporticosetup.so (a plugin, beside the Qt presenter plugin) and the driver
// libtrlodbc.so.
PORTICO_API CString PorticoSetupLibraryPath();
PORTICO_API CString PorticoDriverPath();

// Registers "TRLODBC (English) Driver 32" in the odbcinst.ini unixODBC uses, with Setup= the setup
// library, through the installer's own calls; RemovePorticoDriver takes it away. 1 or 0 with *error.
PORTICO_API int InstallPorticoDriver(CString *error);
PORTICO_API int RemovePorticoDriver(CString *error);

}  // namespace portico::detail
