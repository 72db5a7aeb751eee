// The socket transport's lookups as steps of their own: host addresses, the port of a service text and
// where the services database found it, and where the last connect went.
#include "transport/connect_steps.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "base/errors.h"
#include "transport/socket.h"

namespace trl {
namespace {

constexpr char kServicesFile[] = "/etc/services";
constexpr char kNsswitchFile[] = "/etc/nsswitch.conf";

void copy_text(char *field, size_t size, const std::string &text) { std::snprintf(field, size, "%s", text.c_str()); }

// The line of /etc/services that names service (as its name or an alias) for tcp with port (host
// order), 1-based; 0 when the file has none.
int services_file_line(const char *service, int port) {
  std::ifstream file(kServicesFile);
  std::string line;
  for (int number = 1; std::getline(file, line); ++number) {
    if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string name, port_protocol;
    if (!(words >> name >> port_protocol)) continue;
    if (port_protocol != std::to_string(port) + "/tcp") continue;
    bool named = name == service;
    for (std::string alias; !named && words >> alias;) named = alias == service;
    if (named) return number;
  }
  return 0;
}

// The databases /etc/nsswitch.conf lists for services ("files" when it lists none, glibc's default).
std::string services_databases() {
  std::ifstream file(kNsswitchFile);
  std::string line;
  while (std::getline(file, line)) {
    if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string key;
    if (!(words >> key) || key != "services:") continue;
    std::string sources, word;
    while (words >> word) sources += (sources.empty() ? "" : " ") + word;
    if (!sources.empty()) return sources;
  }
  return "files";
}

}  // namespace
}  // namespace trl

using namespace trl;

extern "C" {

TRL_API int TRL_CDECL ipc__resolve_host(const char *host, ipc__host_addresses *out) {
  *out = ipc__host_addresses{};
  uint32_t address = 0;
  if (parse_dotted_address(host ? host : "", &address)) {
    out->literal = 1;
    out->count = 1;
    out->address[0] = address;
    return 0;
  }
  int rc = host ? socket_resolve_host(host, out->address, IPC__MAX_ADDRESSES, &out->count) : EAI_NONAME;
  if (rc == 0) return 0;
  out->count = 0;
  copy_text(out->error, sizeof out->error, gai_strerror(rc));
  return SOCERR_HOST;
}

TRL_API int TRL_CDECL ipc__resolve_service(const char *service, ipc__service_port *out) {
  *out = ipc__service_port{};
  uint16_t port = 0;
  bool found = socket_lookup_service(service, &port, 1) == 0;
  if (found && service[0] == '#') {
    out->literal = 1;
    out->port = ntohs(port);
    return 0;
  }
  std::string databases = "the services database (" + services_databases() + " in " + kNsswitchFile + ")";
  if (!found) {
    copy_text(out->source, sizeof out->source, databases);
    return SOCERR_SERVICE;
  }
  out->port = ntohs(port);
  int line = services_file_line(service, out->port);
  copy_text(out->source, sizeof out->source,
            line > 0 ? std::string(kServicesFile) + ", line " + std::to_string(line) : databases);
  return 0;
}

TRL_API void TRL_CDECL ipc__last_connect(ipc__connect_attempt *out) {
  const SocketConnectAttempt &last = socket_last_connect();
  out->address = last.address;
  out->port = last.port;
  out->error_number = last.error_number;
}

}  // extern "C"
