// The interactive fallback of Portico_TrlLoadConnectInfo.
#include "connections/connect_fallback.h"

#include "portico/connection_list.h"

namespace portico::detail {

int ChooseConnection(CConnectInfo &info) { return OmraConnect(info, "", 1, 0, nullptr, 0); }

}  // namespace portico::detail
