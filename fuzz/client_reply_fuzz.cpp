// A server that answers a client's remote call with arbitrary bytes. The client logs in over the
// in-memory pair transport (the server's login reply is genuine), calls function 27 of group 2 and then
// receives whatever the input holds, after which the server ends its side of the stream: every input
// ends with the client's receive seeing the end of the stream, so each run is bounded by the input's
// length. The server answers on the client's thread, so a run needs no socket, port or thread of its own.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "groups/groups.h"
#include "pack/descriptors.h"
#include "testing/pair.h"
#include "testing/peer.h"
#include "transport/channel.h"
#include "transport/log.h"
#include "transport/transport.h"
#include "trlipc.h"

namespace {

constexpr int kPairProtocol = 40;
bool g_fatal_log_existed = false;
trl::PeerServer *g_server = nullptr;

void set_up() {
  // The log files land in the current directory; libFuzzer reads its corpus relative to it, so the
  // directory stays and each run removes what it wrote.
  g_fatal_log_existed = access("pardex.log", F_OK) == 0;
  trl::rpi_register_group(trl::trlrpi_group());
  trl::ipc_set_reconnect_delay_ms(0);
  trl::transport_register(kPairProtocol, &trl::pair_transport());
  g_server = new trl::PeerServer;  // lives as long as the process
  g_server->behaviour = trl::PeerServer::Behaviour::kRawReply;
  trl::pair_serve("fuzz", g_server);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool ready = (set_up(), true);
  (void)ready;
  g_server->raw_reply.assign(reinterpret_cast<const char *>(data), size);
  rpi_login_record login{};
  std::snprintf(login.user, sizeof login.user, "fuzz");
  int instance = -1;
  char *server_message = nullptr;
  char service[] = "fuzz";
  if (ipc_connect("", service, &login, 2, kPairProtocol, 0, const_cast<rpi_group *>(trl::trlrpi_group()),
                  &instance, &server_message) == 0) {
    int32_t code = 0;
    char *text = nullptr;
    ipc_request(instance, 27, &instance, &code, &text);
    memory_null_no_len(&text);
  }
  ipc_diskumbobulate(instance);
  memory_null_no_len(&server_message);
  g_server->close_all();
  // Error entries of every run would pile up: start each run with an empty log.
  trl::ipc_log_close();
  unlink(trl::ipc_log_name());
  if (!g_fatal_log_existed) unlink("pardex.log");
  return 0;
}
