// The data-source exports that the ODBC driver's setup entry point hands its work to.
#include <cstring>

#include "odbc/data_source.h"
#include "odbc/installer.h"
#include "omraplatform/cstring.h"
#include "omraplatform/registry.h"
#include "portico.h"

namespace portico::detail {
namespace {

const char kConnectionStore[] = "SOFTWARE\\OMRA\\Connection Names";

// Deletes a key with every key below it. ERROR_SUCCESS only when all of it went.
LONG delete_tree(HKEY parent, const char *name) {
  HKEY key = nullptr;
  LONG status = RegOpenKeyEx(parent, name, 0, KEY_ALL_ACCESS, &key);
  if (status != ERROR_SUCCESS) return status;
  char child[256];
  for (;;) {
    DWORD length = sizeof child;
    // Always the first remaining subkey: each one deleted moves the next one up.
    status = RegEnumKeyEx(key, 0, child, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status == ERROR_SUCCESS) status = delete_tree(key, child);
    if (status != ERROR_SUCCESS) {
      RegCloseKey(key);
      return status;
    }
  }
  RegCloseKey(key);
  return RegDeleteKey(parent, name);
}

}  // namespace

HKEY FindConnectionHiveOfName(const char *name) {
  for (HKEY hive : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    HKEY key = nullptr;
    CString sub = CString(kConnectionStore) + "\\" + name;
    if (RegOpenKeyEx(hive, sub, 0, KEY_READ, &key) == ERROR_SUCCESS) {
      RegCloseKey(key);
      return hive;
    }
  }
  return nullptr;
}

int RemoveDataSourceConnection(const char *name) {
  if (!name || !*name) return 0;
  HKEY hive = FindConnectionHiveOfName(name);
  if (!hive) return 0;
  HKEY key = nullptr;
  CString sub = CString(kConnectionStore) + "\\" + name;
  if (RegOpenKeyEx(hive, sub, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 0;
  LONG status = delete_tree(key, "User Variables");
  RegCloseKey(key);
  // A connection that never had variables has no "User Variables" key to delete.
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return 0;
  if (RegOpenKeyEx(hive, kConnectionStore, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 0;
  status = RegDeleteKey(key, name);
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? 1 : 0;
}

}  // namespace portico::detail

extern "C" PORTICO_API int Portico_TrlODBCRemoveDSN(const char * /*unused*/, const char *name) {
  if (!name || !*name) return 0;
  if (!portico::detail::InstallerRemoveDSNFromIni(name)) return 0;
  return portico::detail::RemoveDataSourceConnection(name);
}
