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

// Adds to info the merge of the defaults with a connection's own variables: each default in its order,
// replaced by the connection's variable of the same name, then the connection's other variables; a
// variable whose value is blank is left out.
void MergeVariables(const std::vector<PorticoVariable> &defaults, const std::vector<PorticoVariable> &users,
                    CConnectInfo &info);

// The variables of a variables key read whole, as ReadVariableKey reads them.
void VariablesOfTree(const OmraRegistryTree &key, std::vector<PorticoVariable> &list);

}  // namespace portico::detail
