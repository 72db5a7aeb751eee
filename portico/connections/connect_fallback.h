// The interactive fallback of Portico_TrlLoadConnectInfo: the user picks a connection in the
// connection list (OmraConnect with an empty help file, scrambled password, connect mode 0, no
// exclusions, NT-Web off). Internal to Portico.
#pragma once

#include "portico/connect_info.h"

namespace portico::detail {

// The connect result: 1 with info filled (password scrambled), 0 when the user cancelled.
int ChooseConnection(CConnectInfo &info);

}  // namespace portico::detail
