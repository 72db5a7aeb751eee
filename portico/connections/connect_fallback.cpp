// The interactive fallback of Portico_TrlLoadConnectInfo.
#include "connections/connect_fallback.h"

namespace portico::detail {

// The connection list dialog that lets the user choose is not part of this library yet: until it is,
// no connection can be chosen, which is what a cancelled list reports. With the dialog this becomes
//   return OmraConnect(info, "", 1, 0, nullptr, 0);
int ChooseConnection(CConnectInfo &info) { return 0; }

}  // namespace portico::detail
