// The steps of a TRLRPI connect, one at a time, for the diagnosis of a connection that does not work
// (portico doctor). Each step is the runtime's own code: the host and service lookups of the socket
// transport, and the channel stages that trlrpi_connect runs in one go (transport connect to the
// dispatcher, login, reconnect to the session port the server names). A program that runs the steps
// in order connects exactly as trlrpi_connect does, and can say which step failed and why.
//
// Internal to this project. The functions are exported from libtrlipc.so for the project's own
// programs under names with a double underscore, so that they cannot be mistaken for the documented
// exports; they are not declared in trlipc.h and other programs must not rely on them.
//
// Results follow the library's conventions: 0 for success; a failure of a channel stage is reported
// (written to the log, last error set) as trlrpi_connect would report it, the channel is closed and
// *instance is -1 again; the caller reads the code with ipc_getset_last_error when the result is
// IPC_REPORTED.
#pragma once

#include <stdint.h>

#include "trlipc.h"

#ifdef __cplusplus
extern "C" {
#endif

// The addresses a host text stands for, as the socket transport finds them: a dotted address is used
// as it is (literal 1, no lookup); a name is resolved for IPv4 and the transport connects to the first
// address.
#define IPC__MAX_ADDRESSES 16
typedef struct ipc__host_addresses {
  int count;
  int literal;
  uint32_t address[IPC__MAX_ADDRESSES];  // network byte order
  char error[128];                       // the resolver's reason when the name does not resolve
} ipc__host_addresses;

// 0, or 601 (the socket transport's "host not found") with out->error set. Nothing is logged.
TRL_API int TRL_CDECL ipc__resolve_host(const char *host, ipc__host_addresses *out);

// The port a transport service text stands for: "#<decimal>" is the port itself (literal 1); a name is
// looked up in the services database for "tcp", and source says where it was found: "/etc/services,
// line N" when that file names it, otherwise the databases that /etc/nsswitch.conf lists for services.
typedef struct ipc__service_port {
  int port;  // host byte order
  int literal;
  char source[256];
} ipc__service_port;

// 0, or 602 (the socket transport's "service not found"), source then naming the databases that were
// asked. Nothing is logged.
TRL_API int TRL_CDECL ipc__resolve_service(const char *service, ipc__service_port *out);

// Where the last transport connect of the process went (network byte order; 0 when it failed before
// connecting) and the system's error number of that connect (0 when it succeeded: the address is then
// the one that answered).
typedef struct ipc__connect_attempt {
  uint32_t address;
  uint16_t port;
  int error_number;
} ipc__connect_attempt;
TRL_API void TRL_CDECL ipc__last_connect(ipc__connect_attempt *out);

// Step 1: a TRLRPI channel over the socket transport to the dispatcher that info's server and port
// name (what trlrpi_connect does before its login). *instance is the new channel, or -1 on failure with
// the transport's code as the result (as ipc_connect returns it).
TRL_API int TRL_CDECL ipc__trlrpi_open(rpi_connect_info *info, int *instance);

// Step 2: the login of info's service, user, password and path on the open channel. *status is the
// server's login status (0: accepted), *reconnect_text and *server_message its texts (caller frees them
// with memory_null_no_len; each may stay null). A failed exchange (711) or a nonzero status goes through
// error reporting (so a status such as 1203 is the result as it is) and closes the channel.
TRL_API int TRL_CDECL ipc__trlrpi_login(int *instance, rpi_connect_info *info, char **reconnect_text, int32_t *status,
                                        char **server_message);

// Progress of the reconnect: reported when the wait before an attempt begins, about every 200
// milliseconds during it, and after an attempt that failed.
typedef struct ipc__reconnect_report {
  int attempt;       // 1 to attempts
  int attempts;      // how many attempts the runtime makes (47)
  int delay_ms;      // the wait before each attempt (3000)
  int waited_ms;     // how long the wait before this attempt has run
  int failed;        // 1: this attempt was just made and failed
  int error_number;  // the system's error number of that attempt's connect (0 when it got no further)
} ipc__reconnect_report;
typedef void (*ipc__reconnect_progress)(void *context, const ipc__reconnect_report *report);

// Step 3: when reconnect_text begins with #, leaves the dispatcher and connects to the port it names
// on info's server, with the runtime's waits and number of attempts; otherwise nothing (the dispatcher's
// connection is the session's). On failure (719 when every attempt failed) the channel is closed.
TRL_API int TRL_CDECL ipc__trlrpi_reconnect(int *instance, rpi_connect_info *info, const char *reconnect_text,
                                            ipc__reconnect_progress progress, void *context);

// The wait before each reconnect attempt, in milliseconds (3000). For the project's tests, which run
// the reconnect's 47 attempts without waiting 141 seconds; programs never change it.
TRL_API void TRL_CDECL ipc__set_reconnect_delay_ms(int milliseconds);

// The version this client announces in a version check (trlrpi_validate_versions): its text and level.
TRL_API void TRL_CDECL ipc__client_version(const char **text, int32_t *level);

#ifdef __cplusplus
}
#endif
