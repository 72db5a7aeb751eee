// The listing of the connections of one hive: what the connection list dialog shows on a tab and what
// OmraGetConnectionList hands out. Each listed connection becomes a record with its values (older
// value names included), its hive, and its variables (defaults merged with its user variables, the
// first ten).
#pragma once

#include <vector>

#include "omraplatform/cstring.h"
#include "omraplatform/registry.h"
#include "portico/connection.h"
#include "portico/export.h"

// Which connections a listing leaves out.
struct PorticoListOptions {
  // Connect mode of the dialog (0 plain, 1 setup wizard, 2 driver mode, 666 no login prompt). In driver
  // mode only connections that carry a "driver" value are listed.
  int connect_mode = 0;
  // NT-Web mode: only connections whose server type is "DOVEV" (without regard to case).
  bool nt_web = false;
  // Null, or a list of names ended by a null pointer: connections of these names (exact) are left out.
  const char *const *exclusions = nullptr;
};

// A connection the listing could not read, and the registry's reason.
struct PorticoUnreadableConnection {
  CString name;
  LONG code;
};

// Appends a new record for each connection under hive\store_path, in the registry's order, to table
// (which is not emptied first; the appended records belong to the table's owner). Always left out: a
// connection whose "driver" value, lower-cased, does not contain "trlodbc.dll", and one named "IODBC"
// (without regard to case) whose "driver" value does. Values and names of any length are read whole.
// A connection key that cannot be read (it does not open, or a value of it does not) is left out and
// the listing goes on with the next one: it is added to *unreadable when that is given.
// Result: ERROR_SUCCESS; ERROR_FILE_NOT_FOUND when the hive has no connection store (nothing listed);
// otherwise the registry's reason why the store itself could not be read (the connections listed
// before it stay in the table).
PORTICO_API LONG ListConnections(HKEY hive, LPCTSTR store_path, const PorticoListOptions &options,
                                 std::vector<OmraConnection *> &table,
                                 std::vector<PorticoUnreadableConnection> *unreadable);
PORTICO_API LONG ListConnections(HKEY hive, LPCTSTR store_path, const PorticoListOptions &options,
                                 std::vector<OmraConnection *> &table);
