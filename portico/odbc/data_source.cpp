// The data-source side of adding, configuring and removing a connection: which hive the ODBC installer
// writes to, and the data-source entries Portico writes itself when it is not run by the installer.
#include "odbc/data_source.h"

#include <cstring>

#include "odbc/installer.h"
#include "omraplatform/dialog.h"
#include "omrautils/reg_utils.h"

namespace portico::detail {
namespace {

const char kOdbcIni[] = "SOFTWARE\\ODBC\\ODBC.INI";
const char kOdbcInstIni[] = "SOFTWARE\\ODBC\\ODBCINST.INI";
const char kDataSources[] = "SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources";
const char kProbe[] = "@@@";
const char kProbeFile[] = "ODBC.INI";
const char kDefaultDriverFile[] = "trlodbc.dll";
const char kDriverNotResponding[] = "Trelio Portico: ODBC driver not responding!";

// Whether the hive's odbc.ini holds an entry named exactly "@@@": its sections, then its values.
bool holds_probe(HKEY hive) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(hive, kOdbcIni, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  bool found = false;
  char name[256];
  for (DWORD index = 0; !found; ++index) {
    DWORD length = sizeof name;
    LONG status = RegEnumKeyEx(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) break;
    found = std::strcmp(name, kProbe) == 0;
  }
  for (DWORD index = 0; !found; ++index) {
    DWORD length = sizeof name;
    LONG status = RegEnumValue(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) break;
    found = std::strcmp(name, kProbe) == 0;
  }
  RegCloseKey(key);
  return found;
}

// Takes a "@@@" section out of the hive's odbc.ini, if one is there.
void remove_probe(HKEY hive) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(hive, kOdbcIni, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  RegDeleteKey(key, kProbe);
  RegCloseKey(key);
}

}  // namespace

HKEY ProbeInstallerHive() {
  // A probe that an earlier, interrupted run left behind would answer for the wrong hive.
  remove_probe(HKEY_LOCAL_MACHINE);
  remove_probe(HKEY_CURRENT_USER);

  InstallerWritePrivateProfileString(kProbe, kProbe, kProbe, kProbeFile);
  HKEY hive = nullptr;
  if (holds_probe(HKEY_LOCAL_MACHINE)) {
    hive = HKEY_LOCAL_MACHINE;
  } else if (holds_probe(HKEY_CURRENT_USER)) {
    hive = HKEY_CURRENT_USER;
  }
  // The probe goes also when it was not found where expected: it must not stay in the user's files
  // as a data source called "@@@".
  InstallerWritePrivateProfileString(kProbe, nullptr, nullptr, kProbeFile);
  if (hive) {
    remove_probe(hive);
    return hive;
  }
  AfxMessageBox(kDriverNotResponding, MB_OK);
  return HKEY_LOCAL_MACHINE;
}

CString RegisteredDriverFile(const char *driver_description) {
  CString path;
  if (!driver_description || !*driver_description) return path;
  CString sub = CString(kOdbcInstIni) + "\\" + driver_description;
  if (!COmraRegUtils::GetRegistryStringData(HKEY_LOCAL_MACHINE, sub, "driver", &path)) path.Empty();
  return path;
}

int RegisterDataSource(HKEY hive, const char *name, const char *driver_description) {
  if (!name || !*name || !driver_description) return 0;
  HKEY key = nullptr;
  CString sub = CString(kOdbcIni) + "\\" + name;
  if (RegCreateKeyEx(hive, sub, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return 0;
  }
  CString driver = RegisteredDriverFile(driver_description);
  if (driver.IsEmpty()) driver = kDefaultDriverFile;
  LONG status = RegSetValueEx(key, "driver", 0, REG_SZ, reinterpret_cast<const BYTE *>(static_cast<LPCTSTR>(driver)),
                              static_cast<DWORD>(driver.GetLength() + 1));
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return 0;
  CString description = driver_description;
  return COmraRegUtils::PutRegistryStringData(hive, kDataSources, name, &description) ? 1 : 0;
}

int UnregisterDataSource(HKEY hive, const char *name) {
  if (!name || !*name) return 0;
  HKEY key = nullptr;
  if (RegOpenKeyEx(hive, kOdbcIni, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 0;
  LONG status = RegDeleteKey(key, name);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return 0;
  if (RegOpenKeyEx(hive, kDataSources, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 0;
  status = RegDeleteValue(key, name);
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? 1 : 0;
}

}  // namespace portico::detail
