// The ODBC installer binding: unixODBC's installer library, loaded on first use.
#include "odbc/installer.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "omraplatform/dialog.h"

namespace portico::detail {
namespace {

typedef BOOL (*WriteProfileFn)(const char *, const char *, const char *, const char *);
typedef BOOL (*WriteDsnFn)(const char *, const char *);
typedef BOOL (*RemoveDsnFn)(const char *);
typedef BOOL (*GetModeFn)(unsigned short *);
typedef char *(*SystemPathFn)(char *);
typedef BOOL (*InstallDriverFn)(const char *, const char *, char *, WORD, WORD *, WORD, DWORD *);
typedef BOOL (*RemoveDriverFn)(const char *, BOOL, DWORD *);
typedef short (*InstallerErrorFn)(WORD, DWORD *, char *, WORD, WORD *);

constexpr unsigned short kSystemDsnMode = 2;  // ODBC_SYSTEM_DSN

struct Library {
  void *handle = nullptr;
  std::string name;
  std::string error;  // why it could not be loaded
};

const Library &library() {
  static Library loaded;
  static std::once_flag once;
  std::call_once(once, [] {
    const char *name = std::getenv("OMRA_ODBCINST_LIBRARY");
    if (!name || !*name) name = "libodbcinst.so.2";
    loaded.name = name;
    if (std::strcmp(name, "none") == 0) {
      loaded.error = "no installer library is to be loaded (OMRA_ODBCINST_LIBRARY=none)";
      return;
    }
    // Kept loaded for the life of the process, as the registry's ODBC subtrees keep it: unixODBC
    // holds the configuration mode in the library, and both must see the same one.
    loaded.handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!loaded.handle) {
      const char *why = dlerror();
      loaded.error = why ? why : "it could not be loaded";
    }
  });
  return loaded;
}

// Tells the user once per reason that an installer call cannot be made.
void tell_once(const std::string &text) {
  static std::mutex lock;
  static std::set<std::string> told;
  {
    std::lock_guard<std::mutex> guard(lock);
    if (!told.insert(text).second) return;
  }
  AfxMessageBox(text.c_str(), MB_OK | MB_ICONSTOP);
}

// The function of the installer library, or null after telling the user why there is none.
void *function(const char *symbol) {
  const Library &lib = library();
  if (!lib.handle) {
    tell_once("The ODBC installer library " + lib.name + " could not be loaded (" + lib.error +
              "). Data sources cannot be registered or removed until unixODBC's installer library is "
              "installed.");
    return nullptr;
  }
  void *found = dlsym(lib.handle, symbol);
  if (!found) {
    tell_once("The ODBC installer library " + lib.name + " has no function " + symbol +
              ". Data sources cannot be registered or removed with this library.");
  }
  return found;
}

// unixODBC writes into the system odbc.ini only when the file is there already. When the installer is
// set to system data sources and the file is missing, it is created empty (never overwritten), so
// that a machine without one can still get its first system data source.
bool create_system_file() {
  const Library &lib = library();
  auto get_mode = reinterpret_cast<GetModeFn>(dlsym(lib.handle, "SQLGetConfigMode"));
  auto system_path = reinterpret_cast<SystemPathFn>(dlsym(lib.handle, "odbcinst_system_file_path"));
  unsigned short mode = 0;
  if (!get_mode || !system_path || !get_mode(&mode) || mode != kSystemDsnMode) return false;
  char directory[4097] = {0};
  if (!system_path(directory) || !directory[0]) return false;
  std::string path = std::string(directory) + "/odbc.ini";
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace

BOOL InstallerWritePrivateProfileString(const char *section, const char *entry, const char *text,
                                        const char *file_name) {
  auto write = reinterpret_cast<WriteProfileFn>(function("SQLWritePrivateProfileString"));
  if (!write) return FALSE;
  BOOL ok = write(section, entry, text, file_name);
  // Deleting from a file that is not there has nothing to delete: only a write creates the file.
  if (!ok && entry && text && create_system_file()) ok = write(section, entry, text, file_name);
  return ok ? TRUE : FALSE;
}

BOOL InstallerWriteDSNToIni(const char *dsn, const char *driver_description) {
  auto write = reinterpret_cast<WriteDsnFn>(function("SQLWriteDSNToIni"));
  if (!write) return FALSE;
  BOOL ok = write(dsn, driver_description);
  if (!ok && create_system_file()) ok = write(dsn, driver_description);
  return ok ? TRUE : FALSE;
}

BOOL InstallerRemoveDSNFromIni(const char *dsn) {
  auto remove = reinterpret_cast<RemoveDsnFn>(function("SQLRemoveDSNFromIni"));
  if (!remove) return FALSE;
  return remove(dsn) ? TRUE : FALSE;
}

namespace {

constexpr WORD kInstallComplete = 2;  // ODBC_INSTALL_COMPLETE

// The installer's own message for the last failure, else fallback.
CString installer_error(const char *fallback) {
  auto error = reinterpret_cast<InstallerErrorFn>(dlsym(library().handle, "SQLInstallerError"));
  char message[512] = {0};
  DWORD code = 0;
  WORD length = 0;
  if (error && error(1, &code, message, sizeof message, &length) >= 0 && message[0]) return message;
  return fallback;
}

}  // namespace

int InstallerInstallDriver(const char *driver_description, const char *driver_file, const char *setup_file,
                           CString *error) {
  auto install = reinterpret_cast<InstallDriverFn>(function("SQLInstallDriverEx"));
  if (!install) {
    *error = "The ODBC installer library cannot be used.";
    return 0;
  }
  // "description\0Driver=...\0Setup=...\0\0", as the installer takes a driver's attributes.
  std::string attributes = std::string(driver_description) + '\0' + "Driver=" + driver_file + '\0' + "Setup=" +
                           setup_file + '\0' + '\0';
  char path_out[4096] = {0};
  WORD path_length = 0;
  DWORD usage = 0;
  if (!install(attributes.c_str(), nullptr, path_out, sizeof path_out, &path_length, kInstallComplete, &usage)) {
    *error = installer_error("The ODBC installer did not register the driver.");
    return 0;
  }
  return 1;
}

int InstallerRemoveDriver(const char *driver_description, CString *error) {
  auto remove = reinterpret_cast<RemoveDriverFn>(function("SQLRemoveDriver"));
  if (!remove) {
    *error = "The ODBC installer library cannot be used.";
    return 0;
  }
  // Each install counts one use; the registration goes when none is left.
  for (int round = 0; round < 1000; ++round) {
    DWORD usage = 0;
    if (!remove(driver_description, FALSE, &usage)) {
      *error = installer_error("The ODBC installer did not remove the driver.");
      return 0;
    }
    if (usage == 0) return 1;
  }
  return 1;
}

}  // namespace portico::detail
