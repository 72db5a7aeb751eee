// The merge of default and user variables, for callers that read the defaults once for many
// connections (the listing). Internal to Portico.
#pragma once

#include <vector>

#include "portico/connect_info.h"

namespace portico::detail {

// What LoadConnectionVariables does after reading the default variables: sets info's hive and name and
// replaces its variables by the merge of defaults with the connection's user variables.
void LoadConnectionVariablesWith(const std::vector<PorticoVariable> &defaults, HKEY hive, LPCTSTR name,
                                 CConnectInfo &info, LPCTSTR base_path);

}  // namespace portico::detail
