// The process's IPC log file "ipc<pid>.log", the time text of its entries, and the one writer of its
// error entries.
//
// An error entry is framed by lines of equal signs and shows the time, the family's title, the code with
// its text and the C library's error number. The families differ only in the details below, so each is
// one ErrorEntryFormat and write_error_entry writes them all:
//   message layer  own stream   "IPC  error"        "        ipcerr = (%d) %s"  "        errno = (%d)"
//   socket         shared       "IPC SOCKET error"  "\tipcsocerr = (%d) %s"    "\terrno = (%d) %s"
//   pipe           own stream   "IPC PIPE error"    "        ipcwpipeerr = ..." "        errno = (%d) %s"
//   packing        shared       "Pack ( packgen, packxtr, or packbld ) error"  "        packerr = (%d)  errno = (%d)"
// An own stream is opened for the entry and closed after it; the shared stream stays open and is flushed.
#pragma once

#include <sys/types.h>

#include <cstdio>

#include "base/errors.h"
#include "trlipc.h"

namespace trl {

// Where a log file of the runtime lives: name inside the directory that $TRLIPC_LOG_DIR names, or in
// the current directory when that variable is unset, empty or names no directory (so that a service or
// a desktop program whose working directory is not its own can keep its logs). The result is in a
// buffer of this module, valid until the next call.
const char *log_file_path(const char *name);

// The log file's name, "ipc%d.log" with the process ID read as a signed 16-bit number (so processes
// whose IDs differ by a multiple of 65536 share one file), as a path: in $TRLIPC_LOG_DIR when it names
// a directory, else relative to the current directory. Valid until the next call.
const char *ipc_log_name();

// Makes every later entry of this process go to the log of process pid, "ipc<pid>.log" in the same
// place; 0 goes back to the process's own. For a server whose session processes share the
// dispatcher's log rather than leave one file each.
void ipc_log_use_pid(pid_t pid);

// The shared log stream, opened for appending on first use and kept open; null when the file cannot be
// opened (the next call tries again). The stream belongs to this module: never fclose it.
FILE *ipc_log_stream();

// Closes the shared stream so that the next ipc_log_stream opens the file again (for tests, and for a
// process that changed its current directory).
void ipc_log_close();

// The time text of the log entries: ctime of now, ending with a newline.
const char *log_time_text();

// How one family's error entry looks.
struct ErrorEntryFormat {
  enum class Stream { kShared, kOwn };
  // What follows the error number on the errno line: nothing, the system's text for it (or
  // missing_text when it has none), or that text only for a non-zero number (else nothing).
  enum class SystemText { kNone, kAlways, kWhenSet };

  Stream stream;
  const char *title;         // the line after the time
  const char *code_line;     // printf format of the code and its text ("%d ... %s"), or of the code and
                             // the error number ("%d ... %d") when errno_line is null
  const char *errno_line;    // printf format of the error number ("%d") and, unless kNone, its text ("%s")
  SystemText system_text;
  const char *missing_text;  // the text of an error number the system has none for
  const char *closing;       // the last line
};
extern const ErrorEntryFormat kIpcErrorEntry;
extern const ErrorEntryFormat kSocketErrorEntry;
extern const ErrorEntryFormat kPipeErrorEntry;
extern const ErrorEntryFormat kPackErrorEntry;

// Writes one error entry for code with the error number saved_errno. When a store is given it is set
// to code from its table first, whether or not the entry can be written (a failure must reach the
// caller even when its log entry is lost), and the entry shows the text it returns; otherwise the
// entry shows text. When the log cannot be opened nothing is written and the result is false.
bool write_error_entry(const ErrorEntryFormat &format, int code, int saved_errno, ErrorStore *store,
                       const char *text = nullptr);

// The error report of a transport (its entry format and its store): 0 and IPC_REPORTED come back as
// they are and write nothing; any other code sets the store, is written with the current errno and
// becomes IPC_REPORTED.
int report_transport_error(const ErrorEntryFormat &format, ErrorStore *store, int code);

}  // namespace trl
