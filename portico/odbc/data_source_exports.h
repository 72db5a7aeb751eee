// Shared by the data-source exports. Internal to Portico.
#pragma once

#include "omraplatform/registry.h"
#include "portico/connection.h"

namespace portico::detail {

// Fills record with the connection of that name in hive (texts, levels, and its variables, defaults
// merged); 1 when its key exists, else 0 (the record then holds only the name).
int LoadDataSourceConnectionRecord(HKEY hive, const char *name, OmraConnection *record);

}  // namespace portico::detail
