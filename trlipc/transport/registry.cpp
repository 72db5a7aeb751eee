// The registry of transports, by protocol number.
#include "base/process_state.h"
#include "transport/pipe.h"
#include "transport/transport.h"

namespace trl {
namespace {

constexpr int kProtocolFree = 3;  // the channel table's mark of a free slot
constexpr int kMaxTransports = 16;

struct Entry {
  int protocol;
  const TransportOps *ops;
};

// The built-in transports are found without an entry, so the registry needs no start-up call.
Entry g_entries[kMaxTransports];
int g_count = 0;

Entry *find_entry(int protocol) {
  for (int i = 0; i < g_count; ++i) {
    if (g_entries[i].protocol == protocol) return &g_entries[i];
  }
  return nullptr;
}

}  // namespace

int transport_register(int protocol, const TransportOps *ops) {
  if (protocol < 0 || protocol == kProtocolFree) return -1;
  if (Entry *e = find_entry(protocol)) {
    e->ops = ops;
    return 0;
  }
  if (g_count == kMaxTransports) return -1;
  g_entries[g_count++] = Entry{protocol, ops};
  return 0;
}

const TransportOps *transport_find(int protocol) {
  if (const Entry *e = find_entry(protocol)) return e->ops;
  if (protocol == 0) return &socket_transport();
  if (protocol == 2) return &pipe_transport();
  return nullptr;
}

namespace {
// Back to the socket and pipe transports only.
const ProcessStatePiece kRegistryPiece("transport registry", [] { g_count = 0; });
}  // namespace

}  // namespace trl
