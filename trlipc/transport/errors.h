// The message layer's last-error store and error report. The code tables of every family and the
// last-error store type are in base/errors.h, the error entries of the log in base/log_file.h.
//
// A failure is written to the log once, where it arises, and then travels up as IPC_REPORTED (-32766);
// a few codes (720, 721 and the login statuses 1201 to 1206) are passed through unchanged and written
// again by every enclosing step. 701 (the server stopped on request) is passed through silently.
#pragma once

#include <cstdint>

#include "base/errors.h"
#include "trlipc.h"

namespace trl {

// An unknown request from the other side: logged with its own text, the last error unchanged.
inline constexpr int32_t IPC_UNKNOWN_REQUEST = 20501;
inline constexpr char kUnknownRequestText[] = "Trelio Zentrix received an unknown request message from the client.";

// The message layer's store, behind ipc_getset_last_error.
ErrorStore &ipc_error_store();

// The error reporting step of every message-layer operation: writes the "IPC  error" entry (own stream,
// closed after the entry) and sets the ipc store. Returns 0 for 0, 701 and -32766 untouched and without
// writing anything; the pass-through codes as they are; everything else as IPC_REPORTED. 714 also
// raises the process's fatal-error record.
int ipc_report_error(int code);

// True for the codes that ipc_report_error returns as they are (720, 721, 1201 to 1206).
bool ipc_is_pass_through(int code);

}  // namespace trl
