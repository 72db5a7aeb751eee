// The IPC log file and its error entries.
#include "base/log_file.h"

#include "base/process_state.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace trl {
namespace {

char g_log_name[32];
// A single buffer shared by every call to log_file_path, so each path returned is overwritten by
// the next call.
char g_log_path[4096];
pid_t g_log_pid = 0;  // whose "ipc<pid>.log" this process writes; 0: its own
FILE *g_log = nullptr;
// The piece's callback closes the shared log stream.
const ProcessStatePiece kLogPiece("IPC log stream", [] { ipc_log_close(); });

constexpr char kOpening[] = "====================================================\n";  // 52 signs
// Ends the ipc and pack entries, one sign longer than the opening line.
constexpr char kClosing53[] = "=====================================================\n";

}  // namespace

// Stream::kOwn formats open the file and close it again for each entry, while Stream::kShared
// formats write through the stream kept by ipc_log_stream.
const ErrorEntryFormat kIpcErrorEntry = {
    ErrorEntryFormat::Stream::kOwn, "IPC  error\n", "        ipcerr = (%d) %s\n", "        errno = (%d)\n",
    ErrorEntryFormat::SystemText::kNone, "", kClosing53};
const ErrorEntryFormat kSocketErrorEntry = {
    ErrorEntryFormat::Stream::kShared, "IPC SOCKET error\n", "\tipcsocerr = (%d) %s\n", "\terrno = (%d) %s\n",
    ErrorEntryFormat::SystemText::kAlways, "No error text available.", kOpening};
const ErrorEntryFormat kPipeErrorEntry = {
    ErrorEntryFormat::Stream::kOwn, "IPC PIPE error\n", "        ipcwpipeerr = (%d) %s\n",
    "        errno = (%d) %s\n", ErrorEntryFormat::SystemText::kWhenSet, "", kOpening};
// With no errno line, the code line receives both the pack code and errno.
const ErrorEntryFormat kPackErrorEntry = {
    ErrorEntryFormat::Stream::kShared, "Pack ( packgen, packxtr, or packbld ) error\n",
    "        packerr = (%d)  errno = (%d)\n", nullptr, ErrorEntryFormat::SystemText::kNone, "", kClosing53};

// TRLIPC_LOG_DIR is used only when it is set, not empty and names an existing directory; otherwise
// the bare name is used, relative to the working directory.
const char *log_file_path(const char *name) {
  const char *dir = std::getenv("TRLIPC_LOG_DIR");
  struct stat info;
  if (!dir || !*dir || stat(dir, &info) != 0 || !S_ISDIR(info.st_mode)) dir = nullptr;
  // A directory name too long for the buffer is not used: a cut path could name another file.
  int length = dir ? std::snprintf(g_log_path, sizeof g_log_path, "%s/%s", dir, name) : -1;
  if (length < 0 || static_cast<size_t>(length) >= sizeof g_log_path) {
    std::snprintf(g_log_path, sizeof g_log_path, "%s", name);
  }
  return g_log_path;
}

void ipc_log_use_pid(pid_t pid) {
  ipc_log_close();
  g_log_pid = pid;
}

const char *ipc_log_name() {
  pid_t pid = g_log_pid ? g_log_pid : getpid();
  // The pid is cut to 16 bits: pid 70000 gives ipc4464.log, and pid 40000 gives ipc-25536.log.
  std::snprintf(g_log_name, sizeof g_log_name, "ipc%d.log", static_cast<int>(static_cast<short>(pid)));
  return log_file_path(g_log_name);
}

FILE *ipc_log_stream() {
  // Opened lazily in append mode and kept open until ipc_log_close, which ipc_log_use_pid also
  // calls so that the next open uses the new name.
  if (!g_log) g_log = std::fopen(ipc_log_name(), "a");
  return g_log;
}

void ipc_log_close() {
  if (g_log) std::fclose(g_log);
  g_log = nullptr;
}

const char *log_time_text() {
  std::time_t now = std::time(nullptr);
  const char *text = std::ctime(&now);
  // ctime's text already ends in a newline, and the fallback keeps the entry's lines apart when
  // the time cannot be converted.
  return text ? text : "\n";
}

bool write_error_entry(const ErrorEntryFormat &format, int code, int saved_errno, ErrorStore *store,
                       const char *text) {
  if (store) {
    int stored = code;
    // With a store, the text comes from its family's table and the code is recorded as that
    // store's last error; the text argument is then not used.
    text = store->get_set(1, &stored, nullptr);
  }
  bool own = format.stream == ErrorEntryFormat::Stream::kOwn;
  FILE *log = own ? std::fopen(ipc_log_name(), "a") : ipc_log_stream();
  if (!log) return false;
  std::fputs(kOpening, log);
  std::fputs(log_time_text(), log);
  std::fputs(format.title, log);
  if (!format.errno_line) {
    std::fprintf(log, format.code_line, code, saved_errno);
  } else {
    std::fprintf(log, format.code_line, code, text ? text : "");
    if (format.system_text == ErrorEntryFormat::SystemText::kNone) {
      std::fprintf(log, format.errno_line, saved_errno);
    } else {
      char buffer[256] = "";
      const char *system_text = "";
      if (format.system_text == ErrorEntryFormat::SystemText::kAlways || saved_errno != 0) {
        // Using the result as the text relies on the GNU strerror_r, which returns a pointer to
        // the text.
        system_text = strerror_r(saved_errno, buffer, sizeof buffer);
      }
      std::fprintf(log, format.errno_line, saved_errno,
                   system_text && *system_text ? system_text : format.missing_text);
    }
  }
  std::fputs(format.closing, log);
  // The shared stream is flushed so each entry is written out without waiting for the stream to
  // close.
  if (own) std::fclose(log);
  else std::fflush(log);
  return true;
}

int report_transport_error(const ErrorEntryFormat &format, ErrorStore *store, int code) {
  int saved_errno = errno;
  // errno is saved before anything can change it. Codes 0 and IPC_REPORTED pass through unchanged,
  // so an error already reported is not logged twice; any other code is logged and IPC_REPORTED is
  // returned even if the log could not be opened.
  if (code == 0 || code == IPC_REPORTED) return code;
  write_error_entry(format, code, saved_errno, store);
  return IPC_REPORTED;
}

}  // namespace trl
