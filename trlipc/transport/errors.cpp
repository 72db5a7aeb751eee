// The message layer's last-error store and error report.
#include "transport/errors.h"

#include <cerrno>
#include <cstdio>

#include "base/log_file.h"
#include "base/process_state.h"
#include "pack/memory.h"

namespace trl {
namespace {

constexpr char kFatalUser[] = "The server unexpectedly shut down.";
constexpr char kFatalLog[] = "See the client ipc log file or the server ntrx log file for more information.";

ErrorStore g_ipc_store(kIpcErrors);
const ProcessStatePiece kIpcStorePiece("message-layer last error", [] { g_ipc_store.reset(); });

}  // namespace

ErrorStore &ipc_error_store() { return g_ipc_store; }

bool ipc_is_pass_through(int code) {
  return code == IPCERR_HEADER || code == IPCERR_BODY || (code >= 1201 && code <= 1206);
}

int ipc_report_error(int code) {
  // errno is saved before anything else runs, because the store lookup and the log writing may
  // change it, and the entry must record the errno of the failure itself.
  int saved_errno = errno;
  if (code == 0 || code == IPCERR_SERVER_STOPPED || code == IPC_REPORTED) return code;

  const char *text;
  if (code == IPC_UNKNOWN_REQUEST) {
    text = kUnknownRequestText;
  } else {
    // The store gets a copy of the code, so code itself stays the value that is logged and
    // returned.
    int c = code;
    text = g_ipc_store.get_set(1, &c, nullptr);
  }
  write_error_entry(kIpcErrorEntry, code, saved_errno, nullptr, text);
  // For 714 the entry is written first; then the same message serves as both texts of the fatal
  // record, and the result is IPC_REPORTED.
  if (code == IPCERR_CHANNEL_LOST) {
    char message[FatalState::kMessageSize];
    std::snprintf(message, sizeof message, "%s\n\n%s\n\n", kFatalUser, kFatalLog);
    fatal_error(IPCERR_CHANNEL_LOST, message, message);
    return IPC_REPORTED;
  }
  // For example, 720 comes back as 720, while 711 comes back as IPC_REPORTED (-32766).
  return ipc_is_pass_through(code) ? code : IPC_REPORTED;
}

}  // namespace trl

// Forwards mode, code and text unchanged to the message layer's store.
extern "C" TRL_API const char *TRL_CDECL ipc_getset_last_error(int mode, int *code, const char *text) {
  return trl::ipc_error_store().get_set(mode, code, text);
}
