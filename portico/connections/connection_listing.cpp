// The listing of one hive's connections into records.
#include "portico/connection_listing.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "connections/variables_merge.h"
#include "portico/connect_info.h"
#include "portico/registry_store.h"
#include "portico/store_transaction.h"

namespace {

// Registry key names are at most 255 characters.
constexpr DWORD kNameBuffer = 256;

// A string value of the key, read whole, up to its first NUL. false when it does not exist.
bool query_text(HKEY key, LPCTSTR name, std::string *text) {
  DWORD size = 0, type = 0;
  if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  std::string data(size, '\0');
  if (size && RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE *>(data.data()), &size) !=
                  ERROR_SUCCESS) {
    return false;
  }
  data.resize(strnlen(data.data(), size));
  *text = data;
  return true;
}

bool excluded(const char *name, const char *const *exclusions) {
  for (const char *const *p = exclusions; p && *p; ++p) {
    if (std::strcmp(*p, name) == 0) return true;
  }
  return false;
}

// Applies every value of the open connection key to the record. Values of any length are read whole
// (the listing never stops at a long value, so a record written back loses nothing).
LONG apply_values(HKEY key, OmraConnection &record) {
  std::string name(kNameBuffer, '\0');
  std::string data(1024, '\0');
  for (DWORD index = 0;;) {
    DWORD name_length = static_cast<DWORD>(name.size());
    DWORD size = static_cast<DWORD>(data.size() - 1);
    LONG rc = RegEnumValue(key, index, name.data(), &name_length, nullptr, nullptr,
                           reinterpret_cast<BYTE *>(data.data()), &size);
    if (rc == ERROR_MORE_DATA) {
      // A longer name or data: grow and read the same index again.
      if (name.size() < 16384) name.resize(name.size() * 2);
      if (size + 1 > data.size()) data.resize(size + 1);
      else data.resize(data.size() * 2);
      if (data.size() > (1u << 24)) return rc;
      continue;
    }
    if (rc == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
    if (rc != ERROR_SUCCESS) return rc;
    data[size] = '\0';  // a scrambled password is stored without a NUL
    ApplyConnectionValue(std::string(name.data(), name_length).c_str(), data.c_str(), record);
    ++index;
  }
}

}  // namespace

LONG ListConnections(HKEY hive, LPCTSTR store_path, const PorticoListOptions &options,
                     std::vector<OmraConnection *> &table) {
  PorticoStoreTransaction snapshot(PorticoStoreTransaction::kRead);  // every connection as of one moment
  HKEY store = nullptr;
  LONG rc = PorticoOpenKey(hive, store_path, KEY_READ, &store);
  if (rc != ERROR_SUCCESS) return rc;
  // The default variables are the same for every connection of the listing: read them once.
  std::vector<PorticoVariable> defaults;
  ReadVariableKey(HKEY_LOCAL_MACHINE, defaults, PORTICO_DEFAULT_VARIABLES, 1);
  for (DWORD index = 0;; ++index) {
    char name[kNameBuffer];
    DWORD name_length = kNameBuffer;
    rc = RegEnumKeyEx(store, index, name, &name_length, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) {
      rc = ERROR_SUCCESS;
      break;
    }
    if (rc != ERROR_SUCCESS) break;

    HKEY key = nullptr;
    rc = RegOpenKeyEx(store, name, 0, KEY_READ, &key);
    if (rc != ERROR_SUCCESS) break;  // the listing ends at a connection key that does not open

    std::string driver;
    if (query_text(key, "driver", &driver)) {
      std::string lower = driver;
      for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (lower.find("trlodbc.dll") == std::string::npos || strcasecmp(name, "IODBC") == 0) {
        RegCloseKey(key);
        continue;
      }
    } else if (options.connect_mode == 2) {
      RegCloseKey(key);
      continue;
    }

    auto record = std::make_unique<OmraConnection>();
    record->m_hHive = hive;
    record->SetConnectName(name);
    rc = apply_values(key, *record);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) break;

    CConnectInfo variables;
    portico::detail::LoadConnectionVariablesWith(defaults, hive, name, variables, store_path);
    for (const PorticoVariable &v : variables.Variables()) record->AddEnvVar(v.name, v.description, v.value);

    if (options.nt_web && (!record->m_pszServerType || strcasecmp(record->m_pszServerType, "DOVEV") != 0)) continue;
    if (excluded(name, options.exclusions)) continue;
    table.push_back(record.release());
  }
  RegCloseKey(store);
  return rc;
}
