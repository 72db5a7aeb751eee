// The listing of one hive's connections into records.
#include "portico/connection_listing.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "connections/key_tree.h"
#include "connections/variables_merge.h"
#include "omraplatform/registry.h"
#include "portico/connect_info.h"
#include "portico/registry_store.h"
#include "portico/store_transaction.h"

namespace {

// Registry key names are at most 255 characters.
constexpr DWORD kNameBuffer = 256;
// A connection with a value of this many bytes or more is reported as unreadable rather than listed.
constexpr size_t kValueLimit = 1u << 24;

// A string value of the key, read whole, up to its first NUL. false when it does not exist.
bool query_text(HKEY key, LPCTSTR name, std::string *text) {
  DWORD size = 0, type = 0;
  if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  std::string data(size, '\0');
  if (size && RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE *>(data.data()), &size) !=
                  ERROR_SUCCESS) {
    return false;
  }
  *text = portico::detail::ValueText(data.data(), size);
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
      if (data.size() > kValueLimit) return rc;
      continue;
    }
    if (rc == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
    if (rc != ERROR_SUCCESS) return rc;
    data[size] = '\0';  // a scrambled password is stored without a NUL
    ApplyConnectionValue(std::string(name.data(), name_length).c_str(), data.c_str(), record);
    ++index;
  }
}

// Whether a connection with this name and "driver" value (null: none) is listed at all: a data source
// of another driver is not, nor one without a driver in driver mode.
bool listed(const char *name, const std::string *driver, const PorticoListOptions &options) {
  if (!driver) return options.connect_mode != 2;
  std::string lower = *driver;
  for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("trlodbc.dll") != std::string::npos && strcasecmp(name, "IODBC") != 0;
}

// Whether a complete record goes into the table.
bool wanted(const OmraConnection &record, const char *name, const PorticoListOptions &options) {
  if (options.nt_web && (!record.m_pszServerType || strcasecmp(record.m_pszServerType, "DOVEV") != 0)) return false;
  return !excluded(name, options.exclusions);
}

// The listing from the store key read whole. Same records as the key-by-key listing below.
void list_from_tree(HKEY hive, const OmraRegistryTree &store, const std::vector<PorticoVariable> &defaults,
                    const PorticoListOptions &options, std::vector<OmraConnection *> &table,
                    std::vector<PorticoUnreadableConnection> *unreadable) {
  std::vector<PorticoVariable> users;
  std::string text;
  for (const OmraRegistryTree &key : store.subkeys) {
    const char *name = key.name.c_str();
    const std::string *driver = nullptr;
    std::string driver_text;
    for (const OmraRegistryTree::Value &value : key.values) {
      if (strcasecmp(value.name.c_str(), "driver") != 0) continue;
      driver_text = portico::detail::ValueText(value.data);
      driver = &driver_text;
      break;
    }
    if (!listed(name, driver, options)) continue;

    auto record = std::make_unique<OmraConnection>();
    record->m_hHive = hive;
    record->SetConnectName(name);
    bool too_long = false;
    for (const OmraRegistryTree::Value &value : key.values) {
      too_long = too_long || value.data.size() >= kValueLimit;
      text = portico::detail::ValueText(value.data);
      ApplyConnectionValue(value.name.c_str(), text.c_str(), *record);
    }
    if (too_long) {
      if (unreadable) unreadable->push_back({CString(name), ERROR_MORE_DATA});
      continue;
    }

    users.clear();
    for (const OmraRegistryTree &sub : key.subkeys) {
      if (strcasecmp(sub.name.c_str(), PORTICO_USER_VARIABLES) == 0) {
        portico::detail::VariablesOfTree(sub, users);
        break;
      }
    }
    CConnectInfo variables;
    portico::detail::MergeVariables(defaults, users, variables);
    for (const PorticoVariable &v : variables.Variables()) record->AddEnvVar(v.name, v.description, v.value);
    if (wanted(*record, name, options)) table.push_back(record.release());
  }
}

}  // namespace

LONG ListConnections(HKEY hive, LPCTSTR store_path, const PorticoListOptions &options,
                     std::vector<OmraConnection *> &table, std::vector<PorticoUnreadableConnection> *unreadable) {
  PorticoStoreTransaction snapshot(PorticoStoreTransaction::kRead);  // every connection as of one moment
  HKEY store = nullptr;
  LONG rc = PorticoOpenKey(hive, store_path, KEY_READ, &store);
  if (rc != ERROR_SUCCESS) return rc;
  // The default variables are the same for every connection of the listing: read them once.
  std::vector<PorticoVariable> defaults;
  ReadVariableKey(HKEY_LOCAL_MACHINE, defaults, PORTICO_DEFAULT_VARIABLES, 1);
  // Every connection with its values and variables in one step of the store. Should that fail (a store
  // too large to hold in memory at once), the connections are read one by one, so that one that cannot
  // be read does not hide the others.
  OmraRegistryTree tree;
  if (OmraRegReadTree(store, nullptr, &tree) == ERROR_SUCCESS) {
    RegCloseKey(store);
    list_from_tree(hive, tree, defaults, options, table, unreadable);
    return ERROR_SUCCESS;
  }
  for (DWORD index = 0;; ++index) {
    char name[kNameBuffer];
    DWORD name_length = kNameBuffer;
    rc = RegEnumKeyEx(store, index, name, &name_length, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) {
      rc = ERROR_SUCCESS;
      break;
    }
    if (rc != ERROR_SUCCESS) break;

    // One connection that cannot be read does not hide the others.
    auto pass_over = [&](LONG code) {
      if (unreadable) unreadable->push_back({CString(name, static_cast<int>(name_length)), code});
    };
    HKEY key = nullptr;
    if (LONG opened = RegOpenKeyEx(store, name, 0, KEY_READ, &key); opened != ERROR_SUCCESS) {
      pass_over(opened);
      continue;
    }

    std::string driver;
    bool has_driver = query_text(key, "driver", &driver);
    if (!listed(name, has_driver ? &driver : nullptr, options)) {
      RegCloseKey(key);
      continue;
    }

    auto record = std::make_unique<OmraConnection>();
    record->m_hHive = hive;
    record->SetConnectName(name);
    LONG applied = apply_values(key, *record);
    RegCloseKey(key);
    if (applied != ERROR_SUCCESS) {
      pass_over(applied);
      continue;
    }

    CConnectInfo variables;
    portico::detail::LoadConnectionVariablesWith(defaults, hive, name, variables, store_path);
    for (const PorticoVariable &v : variables.Variables()) record->AddEnvVar(v.name, v.description, v.value);

    if (wanted(*record, name, options)) table.push_back(record.release());
  }
  RegCloseKey(store);
  return rc;
}

LONG ListConnections(HKEY hive, LPCTSTR store_path, const PorticoListOptions &options,
                     std::vector<OmraConnection *> &table) {
  return ListConnections(hive, store_path, options, table, nullptr);
}
