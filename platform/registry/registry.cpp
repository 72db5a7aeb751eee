// The registry API: handles, key paths, the ODBC mounts and the result codes, over the hive stores.
#include <pwd.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "omraplatform/registry.h"
#include "registry/odbc_ini.h"
#include "registry/store.h"

using namespace omra::registry_detail;

namespace {

constexpr size_t kMaxKeyName = 255;
constexpr size_t kMaxValueName = 16383;
constexpr size_t kMaxDepth = 512;

enum class Hive { kNone, kUser, kMachine };

class Backend;

// A transaction: the stores it has touched, each inside its own SQLite transaction, and the writes to
// unixODBC's files that wait for the stores to commit.
struct Transaction {
  enum class State { kActive, kCommitted, kRolledBack };
  State state = State::kActive;
  bool for_writing = false;
  std::unique_ptr<HiveStore> user;
  std::unique_ptr<HiveStore> machine;
  std::vector<std::function<LONG()>> ini_writes;
  // Sections created under the transaction and not yet in their files.
  std::vector<std::pair<IniFile, std::string>> new_sections;
};

}  // namespace

struct omra_registry_key {
  Hive hive = Hive::kNone;
  const Backend *backend = nullptr;  // where the key is kept, chosen when it is opened
  KeyId id = kRootKey;               // in a store
  IniFile file = IniFile::kUserDsn;  // in unixODBC's files
  std::string section;               // empty: the ini file itself
  std::vector<std::string> path;     // from the hive's root
  REGSAM access = KEY_ALL_ACCESS;
  Cursor subkeys;  // where the handle's walks stopped
  Cursor values;
  std::shared_ptr<Transaction> txn;  // null: every call is its own transaction
};

namespace {

using Key = omra_registry_key;
using Path = std::vector<std::string>;

// Where keys are kept: a hive's SQLite store, unixODBC's ini files, or nothing (roots without a store).
// A key's backend is chosen once, when the key is opened; every call on its handle goes to it.
class Backend {
 public:
  virtual ~Backend() = default;
  // ERROR_SUCCESS while the key is there, ERROR_KEY_DELETED once it was removed through another handle.
  virtual LONG alive(const Key &key) const = 0;
  // Whether a handle that may write can be opened on the key.
  virtual LONG writable(const Key &key) const = 0;
  // Finds, or with create makes, names below base (checked for depth and length already); *out may lie
  // in another backend (a path that enters a mount). created tells whether the last level is new.
  virtual LONG find(const Key &base, const Path &names, bool create, Key *out, bool *created) const = 0;
  // The index-th subkey name and value; the handle keeps where its walk stopped.
  virtual LONG subkey(Key &key, DWORD index, std::string *name) const = 0;
  virtual LONG value(Key &key, DWORD index, StoredValue *value) const = 0;
  virtual LONG query(const Key &key, const std::string &name, StoredValue *value) const = 0;
  virtual LONG set(const Key &key, const std::string &name, DWORD type, std::string data) const = 0;
  virtual LONG remove_value(const Key &key, const std::string &name) const = 0;
  // Removes the key at path (from the hive's root of within), which this backend holds.
  virtual LONG remove_key(const Key &within, const Path &path) const = 0;
};

const Backend &store_backend();
const Backend &ini_backend();
const Backend &no_store_backend();

std::string user_store_path() {
  const char *config = std::getenv("XDG_CONFIG_HOME");
  if (config && *config) return std::string(config) + "/omra/registry.db";
  const char *home = std::getenv("HOME");
  if (!home || !*home) {
    struct passwd *pw = getpwuid(getuid());
    home = pw ? pw->pw_dir : nullptr;
  }
  return home ? std::string(home) + "/.config/omra/registry.db" : std::string();
}

std::string machine_store_path() { return "/etc/omra/registry.db"; }

void close_at_exit();

std::unique_ptr<HiveStore> new_store(Hive hive) {
  if (hive == Hive::kUser) return std::make_unique<HiveStore>("OMRA_USER_REGISTRY", user_store_path);
  return std::make_unique<HiveStore>("OMRA_MACHINE_REGISTRY", machine_store_path, /*shared_with_readers=*/true);
}

struct Registry {
  std::mutex mutex;
  std::unique_ptr<HiveStore> user_store = new_store(Hive::kUser);
  std::unique_ptr<HiveStore> machine_store = new_store(Hive::kMachine);
  HiveStore &user = *user_store;
  HiveStore &machine = *machine_store;
  std::unordered_set<Key *> open_keys;
  std::unordered_map<HANDLE, std::shared_ptr<Transaction>> transactions;
  // Stores that transactions have finished with, kept open with their statements for the next one: a
  // transaction has its own SQLite connection, so that calls outside it never join it.
  std::vector<std::unique_ptr<HiveStore>> idle_user;
  std::vector<std::unique_ptr<HiveStore>> idle_machine;
  Key roots[7];
  // Set when the process ends: a call made after that (from a static destructor) closes the stores
  // again when it is done.
  bool ended = false;
  Registry() {
    for (Key &root : roots) root.backend = &no_store_backend();
    roots[1].hive = Hive::kUser;
    roots[1].backend = &store_backend();
    roots[2].hive = Hive::kMachine;
    roots[2].backend = &store_backend();
    std::atexit(close_at_exit);
  }
  void close_stores() {
    user.close();
    machine.close();
    for (auto *idle : {&idle_user, &idle_machine}) {
      for (auto &store : *idle) store->close();
    }
    for (auto &[handle, txn] : transactions) {
      if (txn->user) txn->user->close();
      if (txn->machine) txn->machine->close();
    }
  }
};

Registry &registry() {
  static Registry *instance = new Registry;  // outlives every static destructor that may still call in
  return *instance;
}

// When the process ends, its stores are closed, so that the last connection to a store moves every write
// from the write-ahead log into the main file: a copy of the file alone then holds them all.
void close_at_exit() {
  Registry &r = registry();
  std::lock_guard lock(r.mutex);
  r.ended = true;
  r.close_stores();
}

// One API call: holds the registry's lock; after the process has begun to end, closes the stores again.
class Call {
 public:
  Call() : m_lock(registry().mutex) {}
  ~Call() {
    if (registry().ended) registry().close_stores();
  }
  Call(const Call &) = delete;
  Call &operator=(const Call &) = delete;

 private:
  std::lock_guard<std::mutex> m_lock;
};

// The transaction's store of a hive: taken from the idle ones (or opened) on its first use.
HiveStore &transaction_store(Transaction &txn, Hive hive) {
  std::unique_ptr<HiveStore> &store = hive == Hive::kUser ? txn.user : txn.machine;
  if (!store) {
    auto &idle = hive == Hive::kUser ? registry().idle_user : registry().idle_machine;
    if (idle.empty()) {
      store = new_store(hive);
    } else {
      store = std::move(idle.back());
      idle.pop_back();
    }
    store->start_transaction(txn.for_writing);
  }
  return *store;
}

HiveStore &store_of(const Key &key) {
  if (key.txn) return transaction_store(*key.txn, key.hive);
  return key.hive == Hive::kUser ? registry().user : registry().machine;
}

// Commits (commit) or rolls back every store of the transaction, then with a commit applies its ini
// writes. The stores go back to the idle ones.
LONG end_transaction(Transaction &txn, bool commit) {
  LONG status = ERROR_SUCCESS;
  bool stored = commit;
  for (auto [store, idle] : {std::pair{&txn.user, &registry().idle_user}, std::pair{&txn.machine, &registry().idle_machine}}) {
    if (!*store) continue;
    if (stored) {
      status = (*store)->commit_transaction();
      stored = status == ERROR_SUCCESS;
    } else {
      (*store)->rollback_transaction();
    }
    idle->push_back(std::move(*store));
  }
  txn.state = stored ? Transaction::State::kCommitted : Transaction::State::kRolledBack;
  if (stored) {
    for (auto &write : txn.ini_writes) {
      status = write();
      if (status != ERROR_SUCCESS) break;
    }
  }
  txn.ini_writes.clear();
  txn.new_sections.clear();
  return status;
}

bool section_is_new(const Key &key) {
  if (!key.txn) return false;
  return std::any_of(key.txn->new_sections.begin(), key.txn->new_sections.end(),
                     [&](const auto &s) { return s.first == key.file && strcasecmp(s.second.c_str(), key.section.c_str()) == 0; });
}

// A write to an ini file: made now, or under a transaction kept for after the stores commit.
LONG ini_change(const Key &key, std::function<LONG()> write) {
  if (!key.txn) return write();
  key.txn->ini_writes.push_back(std::move(write));
  return ERROR_SUCCESS;
}

Key *find_key(HKEY handle) {
  auto value = reinterpret_cast<UINT_PTR>(handle);
  if (value >= 0x80000000u && value <= 0x80000006u) return &registry().roots[value - 0x80000000u];
  auto it = registry().open_keys.find(handle);
  return it == registry().open_keys.end() ? nullptr : *it;
}

// The open key behind a handle, for a call on it: ERROR_INVALID_HANDLE when there is none,
// ERROR_TRANSACTION_NOT_ACTIVE when its transaction has ended.
LONG resolve(HKEY handle, Key **key) {
  *key = find_key(handle);
  if (!*key) return ERROR_INVALID_HANDLE;
  if ((*key)->txn && (*key)->txn->state != Transaction::State::kActive) return ERROR_TRANSACTION_NOT_ACTIVE;
  return ERROR_SUCCESS;
}

// A transaction handle; null when it is not one.
std::shared_ptr<Transaction> find_transaction(HANDLE handle) {
  auto it = registry().transactions.find(handle);
  return it == registry().transactions.end() ? nullptr : it->second;
}

thread_local DWORD t_last_error = ERROR_SUCCESS;

BOOL fail_with(LONG error) {
  t_last_error = static_cast<DWORD>(error);
  return FALSE;
}

bool same_name(const std::string &a, const std::string &b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

bool name_less(const std::string &a, const std::string &b) { return strcasecmp(a.c_str(), b.c_str()) < 0; }

// Empty levels are skipped, so "a\\b" and "\a" name the same key as "a\b" and "a".
Path split(LPCTSTR sub_key) {
  Path names;
  if (!sub_key) return names;
  const char *p = sub_key;
  while (*p) {
    const char *end = std::strchr(p, '\\');
    size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
    if (len) names.emplace_back(p, len);
    p += len;
    if (*p) ++p;
  }
  return names;
}

struct Mount {
  Hive hive;
  const char *name;
  IniFile file;
};
const Mount kMounts[] = {
    {Hive::kUser, "ODBC.INI", IniFile::kUserDsn},
    {Hive::kMachine, "ODBC.INI", IniFile::kSystemDsn},
    {Hive::kMachine, "ODBCINST.INI", IniFile::kDrivers},
};
const char *const kMountParent[] = {"SOFTWARE", "ODBC"};

bool is_mount_parent(const Path &path, size_t levels) {
  if (levels != 2 || path.size() < 2) return false;
  return same_name(path[0], kMountParent[0]) && same_name(path[1], kMountParent[1]);
}

// The mount that path lies in (path has at least the mount's three levels), or null.
const Mount *mount_of(Hive hive, const Path &path) {
  if (path.size() < 3 || !is_mount_parent(path, 2) || !odbc_ini_available()) return nullptr;
  for (const Mount &m : kMounts) {
    if (m.hive == hive && same_name(path[2], m.name)) return &m;
  }
  return nullptr;
}

// The mounts directly below path, when path is SOFTWARE\ODBC of a hive.
std::vector<std::string> mounts_below(Hive hive, const Path &path) {
  std::vector<std::string> names;
  if (path.size() != 2 || !is_mount_parent(path, 2) || !odbc_ini_available()) return names;
  for (const Mount &m : kMounts) {
    if (m.hive == hive) names.emplace_back(m.name);
  }
  return names;
}

// Whether path is SOFTWARE or SOFTWARE\ODBC of a hive that has mounts.
bool above_mount(Hive hive, const Path &path) {
  if (path.empty() || path.size() > 2 || !odbc_ini_available()) return false;
  if (!same_name(path[0], kMountParent[0]) || (path.size() == 2 && !same_name(path[1], kMountParent[1]))) {
    return false;
  }
  return std::any_of(std::begin(kMounts), std::end(kMounts), [&](const Mount &m) { return m.hive == hive; });
}

// The key's subkey names, when they have to be listed whole: the mounts beside the stored keys.
LONG merged_subkeys(const Key &key, std::vector<std::string> *names) {
  std::vector<std::string> mounts = mounts_below(key.hive, key.path);
  LONG status = store_of(key).subkey_names(key.id, names);
  if (status != ERROR_SUCCESS) return status;
  std::erase_if(*names, [&](const std::string &n) {
    return std::any_of(mounts.begin(), mounts.end(), [&](const std::string &m) { return same_name(n, m); });
  });
  names->insert(names->end(), mounts.begin(), mounts.end());
  std::stable_sort(names->begin(), names->end(), name_less);
  return ERROR_SUCCESS;
}

LONG find_section(IniFile file, const std::string &name, std::string *found) {
  // unixODBC leaves the list of data sources out of its section lists, even when it holds entries;
  // it can always be opened, as on Windows, where ODBC.INI always has it.
  if (file != IniFile::kDrivers && same_name(name, kDataSourceList)) {
    *found = kDataSourceList;
    return ERROR_SUCCESS;
  }
  std::vector<std::string> sections;
  LONG status = ini_sections(file, &sections);
  if (status != ERROR_SUCCESS) return status;
  for (const std::string &s : sections) {
    if (same_name(s, name)) {
      *found = s;
      return ERROR_SUCCESS;
    }
  }
  return ERROR_FILE_NOT_FOUND;
}

LONG find_entry(IniFile file, const std::string &section, const std::string &name, std::string *found) {
  std::vector<std::string> entries;
  LONG status = ini_entries(file, section, &entries);
  if (status != ERROR_SUCCESS) return status;
  for (const std::string &e : entries) {
    if (same_name(e, name)) {
      *found = e;
      return ERROR_SUCCESS;
    }
  }
  return ERROR_FILE_NOT_FOUND;
}

LONG item_of(const std::vector<std::string> &items, DWORD index, std::string *item) {
  if (index >= items.size()) return ERROR_NO_MORE_ITEMS;
  *item = items[index];
  return ERROR_SUCCESS;
}

// The SQLite store of a hive. Keys below a mount point are handed to the ini files on the way down.
class StoreBackend final : public Backend {
 public:
  LONG alive(const Key &key) const override { return store_of(key).exists(key.id); }

  LONG writable(const Key &key) const override { return store_of(key).writable(); }

  LONG find(const Key &base, const Path &names, bool create, Key *out, bool *created) const override;

  LONG subkey(Key &key, DWORD index, std::string *name) const override {
    if (mounts_below(key.hive, key.path).empty()) return store_of(key).subkey_at(key.id, index, name, &key.subkeys);
    std::vector<std::string> names;
    LONG status = merged_subkeys(key, &names);
    return status == ERROR_SUCCESS ? item_of(names, index, name) : status;
  }

  LONG value(Key &key, DWORD index, StoredValue *value) const override {
    return store_of(key).value_at(key.id, index, value, &key.values);
  }

  LONG query(const Key &key, const std::string &name, StoredValue *value) const override {
    return store_of(key).query(key.id, name, value);
  }

  LONG set(const Key &key, const std::string &name, DWORD type, std::string data) const override {
    return store_of(key).set(key.id, name, type, data);
  }

  LONG remove_value(const Key &key, const std::string &name) const override {
    return store_of(key).remove_value(key.id, name);
  }

  LONG remove_key(const Key &within, const Path &path) const override {
    // A key that a mount lies below always has that subkey.
    if (above_mount(within.hive, path)) return ERROR_ACCESS_DENIED;
    KeyId parent;
    HiveStore &store = store_of(within);
    LONG status = store.find(kRootKey, Path(path.begin(), path.end() - 1), &parent);
    if (status != ERROR_SUCCESS) return status;
    return store.remove_key(parent, path.back());
  }
};

// Whether a section of an ini file can hold the value as an entry: a REG_SZ value whose name and text
// the file keeps as they are. *data loses its terminating NUL, leaving the entry's text.
static bool ini_entry_ok(const std::string &name, DWORD type, std::string *data) {
  if (!data->empty() && data->back() == '\0') data->pop_back();
  return type == REG_SZ && ini_name_ok(name) && ini_text_ok(*data);
}

// unixODBC's ini files: the file itself (no section) holds sections only, a section holds string
// entries and no subkeys.
class IniBackend final : public Backend {
 public:
  LONG alive(const Key &key) const override {
    if (key.section.empty() || section_is_new(key)) return ERROR_SUCCESS;
    std::string found;
    LONG status = find_section(key.file, key.section, &found);
    return status == ERROR_FILE_NOT_FOUND ? ERROR_KEY_DELETED : status;
  }

  LONG writable(const Key &) const override { return ERROR_SUCCESS; }

  LONG find(const Key &base, const Path &names, bool create, Key *out, bool *created) const override {
    LONG status = alive(base);
    if (status != ERROR_SUCCESS) return status;
    if (!base.section.empty()) {
      if (!names.empty()) return create ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
      *out = base;
      out->path.insert(out->path.end(), names.begin(), names.end());
      return ERROR_SUCCESS;
    }
    Key result = base;
    result.path.insert(result.path.end(), names.begin(), names.end());
    status = in_file(base.file, names, create, &result, created);
    if (status == ERROR_SUCCESS) *out = result;
    return status;
  }

  // Levels below the ini file of a mount: at most one, the section. result has its path already.
  static LONG in_file(IniFile file, const Path &rest, bool create, Key *result, bool *created) {
    result->backend = &ini_backend();
    result->file = file;
    result->section.clear();
    if (rest.empty()) return ERROR_SUCCESS;
    if (rest.size() > 1) return create ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
    LONG found = find_section(file, rest[0], &result->section);
    if (found == ERROR_FILE_NOT_FOUND) {
      result->section = rest[0];
      if (section_is_new(*result)) return ERROR_SUCCESS;
    }
    if (found == ERROR_FILE_NOT_FOUND && create) {
      if (!ini_name_ok(rest[0])) return ERROR_INVALID_PARAMETER;
      std::string section = rest[0];
      found = ini_change(*result, [file, section] { return ini_create_section(file, section); });
      if (found == ERROR_SUCCESS && result->txn) result->txn->new_sections.emplace_back(file, section);
      *created = found == ERROR_SUCCESS;
    }
    return found;
  }

  LONG subkey(Key &key, DWORD index, std::string *name) const override {
    if (!key.section.empty()) {
      LONG status = alive(key);
      return status == ERROR_SUCCESS ? ERROR_NO_MORE_ITEMS : status;
    }
    std::vector<std::string> sections;
    LONG status = ini_sections(key.file, &sections);
    if (status != ERROR_SUCCESS) return status;
    std::stable_sort(sections.begin(), sections.end(), name_less);
    return item_of(sections, index, name);
  }

  LONG value(Key &key, DWORD index, StoredValue *value) const override {
    if (key.section.empty()) return ERROR_NO_MORE_ITEMS;
    LONG status = alive(key);
    if (status != ERROR_SUCCESS) return status;
    std::vector<std::string> entries;
    status = ini_entries(key.file, key.section, &entries);
    if (status == ERROR_SUCCESS) status = item_of(entries, index, &value->name);
    return status == ERROR_SUCCESS ? read_entry(key, value) : status;
  }

  LONG query(const Key &key, const std::string &name, StoredValue *value) const override {
    if (key.section.empty()) return ERROR_FILE_NOT_FOUND;
    LONG status = alive(key);
    if (status == ERROR_SUCCESS) status = find_entry(key.file, key.section, name, &value->name);
    return status == ERROR_SUCCESS ? read_entry(key, value) : status;
  }

  LONG set(const Key &key, const std::string &name, DWORD type, std::string data) const override {
    if (key.section.empty() || !ini_entry_ok(name, type, &data)) return ERROR_INVALID_PARAMETER;
    LONG status = alive(key);
    if (status != ERROR_SUCCESS) return status;
    return ini_change(key, [file = key.file, section = key.section, name, data] {
      // An entry already there keeps the spelling of its name.
      std::string entry = name;
      std::string existing;
      if (find_entry(file, section, name, &existing) == ERROR_SUCCESS) entry = existing;
      return ini_write(file, section, entry.c_str(), data.c_str());
    });
  }

  LONG remove_value(const Key &key, const std::string &name) const override {
    if (key.section.empty()) return ERROR_FILE_NOT_FOUND;
    LONG status = alive(key);
    if (status != ERROR_SUCCESS) return status;
    std::string existing;
    status = find_entry(key.file, key.section, name, &existing);
    // A section made or an entry written under the transaction is not in the file yet.
    if (status == ERROR_FILE_NOT_FOUND && key.txn && !key.txn->ini_writes.empty()) {
      existing = name;
      status = ERROR_SUCCESS;
    }
    if (status != ERROR_SUCCESS) return status;
    return ini_change(key, [file = key.file, section = key.section, existing] {
      return ini_write(file, section, existing.c_str(), nullptr);
    });
  }

  LONG remove_key(const Key &within, const Path &path) const override {
    const Mount *mount = mount_of(within.hive, path);
    if (!mount || path.size() == 3) return ERROR_ACCESS_DENIED;  // the ini file itself
    if (path.size() > 4) return ERROR_FILE_NOT_FOUND;
    Key target = within;
    target.file = mount->file;
    target.section = path[3];
    std::string section = path[3];
    LONG status = section_is_new(target) ? ERROR_SUCCESS : find_section(mount->file, path[3], &section);
    if (status != ERROR_SUCCESS) return status;
    return ini_change(target, [file = mount->file, section] { return ini_write(file, section, nullptr, nullptr); });
  }

 private:
  static LONG read_entry(const Key &key, StoredValue *value) {
    LONG status = ini_get(key.file, key.section, value->name, &value->data);
    if (status == ERROR_SUCCESS) {
      value->type = REG_SZ;
      value->data.push_back('\0');
    }
    return status;
  }
};

// The roots without a store (HKEY_CLASSES_ROOT, HKEY_USERS, ...): always there, always empty.
class NoStoreBackend final : public Backend {
 public:
  LONG alive(const Key &) const override { return ERROR_SUCCESS; }
  LONG writable(const Key &) const override { return ERROR_SUCCESS; }
  LONG find(const Key &base, const Path &names, bool create, Key *out, bool *) const override {
    if (!names.empty()) return create ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
    *out = base;
    return ERROR_SUCCESS;
  }
  LONG subkey(Key &, DWORD, std::string *) const override { return ERROR_NO_MORE_ITEMS; }
  LONG value(Key &, DWORD, StoredValue *) const override { return ERROR_NO_MORE_ITEMS; }
  LONG query(const Key &, const std::string &, StoredValue *) const override { return ERROR_FILE_NOT_FOUND; }
  LONG set(const Key &, const std::string &, DWORD, std::string) const override { return ERROR_ACCESS_DENIED; }
  LONG remove_value(const Key &, const std::string &) const override { return ERROR_FILE_NOT_FOUND; }
  LONG remove_key(const Key &, const Path &) const override { return ERROR_ACCESS_DENIED; }
};

const Backend &store_backend() {
  static const StoreBackend backend;
  return backend;
}

const Backend &ini_backend() {
  static const IniBackend backend;
  return backend;
}

const Backend &no_store_backend() {
  static const NoStoreBackend backend;
  return backend;
}

LONG StoreBackend::find(const Key &base, const Path &names, bool create, Key *out, bool *created) const {
  Key result = base;
  result.path.insert(result.path.end(), names.begin(), names.end());
  LONG status;
  if (const Mount *mount = mount_of(base.hive, result.path)) {
    status = alive(base);
    if (status != ERROR_SUCCESS) return status;
    if (create) {
      // The stored parents of the mount, so that walking down from the root finds it. A machine store
      // that may not be written does not stop a write to the system's ini files.
      KeyId parent;
      bool made;
      Path parents(result.path.begin(), result.path.begin() + 2);
      if (store_of(base).find(kRootKey, parents, &parent) != ERROR_SUCCESS) {
        store_of(base).create(kRootKey, parents, &parent, &made);
      }
    }
    status = IniBackend::in_file(mount->file, Path(result.path.begin() + 3, result.path.end()), create, &result, created);
  } else if (create) {
    // A deleted base is reported as such before a write is begun.
    status = alive(base);
    if (status == ERROR_SUCCESS) status = store_of(base).create(base.id, names, &result.id, created);
  } else {
    status = store_of(base).find(base.id, names, &result.id);
  }
  if (status == ERROR_SUCCESS) *out = result;
  return status;
}

// The backend that holds the key at path (from the hive's root).
const Backend &backend_at(Hive hive, const Path &path) {
  if (hive == Hive::kNone) return no_store_backend();
  return mount_of(hive, path) ? ini_backend() : store_backend();
}

// Whether names below base stay within the depth and the name length of a key.
LONG check_names(const Key &base, const Path &names, bool create) {
  if (base.path.size() + names.size() > kMaxDepth) return ERROR_INVALID_PARAMETER;
  for (const std::string &n : names) {
    if (n.size() > kMaxKeyName) return create ? ERROR_INVALID_PARAMETER : ERROR_FILE_NOT_FOUND;
  }
  return ERROR_SUCCESS;
}

// Finds, or with create makes, the key names below base. created tells whether the last level is new.
LONG locate(const Key &base, const Path &names, bool create, Key *out, bool *created) {
  *created = false;
  LONG status = check_names(base, names, create);
  return status == ERROR_SUCCESS ? base.backend->find(base, names, create, out, created) : status;
}

HKEY new_handle(const Key &key, REGSAM access) {
  auto *handle = new Key(key);
  handle->access = access;
  handle->subkeys = Cursor();
  handle->values = Cursor();
  registry().open_keys.insert(handle);
  return handle;
}

LONG copy_name(const std::string &name, LPTSTR out, LPDWORD length) {
  if (!out || !length) return ERROR_INVALID_PARAMETER;
  if (name.size() + 1 > *length) return ERROR_MORE_DATA;
  std::memcpy(out, name.c_str(), name.size() + 1);
  *length = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

LONG copy_data(const std::string &data, LPBYTE out, LPDWORD size) {
  if (!size) return out ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  DWORD needed = static_cast<DWORD>(data.size());
  if (out && *size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (out && needed) std::memcpy(out, data.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

bool may(const Key &key, REGSAM right) { return (key.access & right) == right; }

bool wants_write(REGSAM access) {
  return (access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK)) != 0;
}

LONG open_key(Key base, const std::shared_ptr<Transaction> &txn, LPCTSTR sub_key, REGSAM access, PHKEY result) {
  if (txn) base.txn = txn;
  Key found;
  bool created;
  LONG status = locate(base, split(sub_key), false, &found, &created);
  if (status != ERROR_SUCCESS) return status;
  if (wants_write(access)) {
    status = found.backend->writable(found);
    if (status != ERROR_SUCCESS) return status;
  }
  *result = new_handle(found, access);
  return ERROR_SUCCESS;
}

LONG create_key(Key base, const std::shared_ptr<Transaction> &txn, LPCTSTR sub_key, REGSAM access, PHKEY result,
                LPDWORD disposition) {
  if (txn) base.txn = txn;
  Path names = split(sub_key);
  if (!names.empty() && !may(base, KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
  Key found;
  bool created = false;
  LONG status = locate(base, names, true, &found, &created);
  if (status != ERROR_SUCCESS) return status;
  if (wants_write(access)) {
    status = found.backend->writable(found);
    if (status != ERROR_SUCCESS) return status;
  }
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = new_handle(found, access);
  return ERROR_SUCCESS;
}

LONG delete_key(Key k, const std::shared_ptr<Transaction> &txn, LPCTSTR sub_key) {
  if (txn) k.txn = txn;
  LONG status = k.backend->alive(k);
  if (status != ERROR_SUCCESS) return status;
  Path full = k.path;
  Path names = split(sub_key);
  full.insert(full.end(), names.begin(), names.end());
  if (full.empty()) return ERROR_ACCESS_DENIED;
  return backend_at(k.hive, full).remove_key(k, full);
}

// The transaction named by a Transacted call: ERROR_INVALID_HANDLE when it is none,
// ERROR_TRANSACTION_NOT_ACTIVE once it has ended.
LONG joined_transaction(HANDLE handle, std::shared_ptr<Transaction> *txn) {
  *txn = find_transaction(handle);
  if (!*txn) return ERROR_INVALID_HANDLE;
  return (*txn)->state == Transaction::State::kActive ? ERROR_SUCCESS : ERROR_TRANSACTION_NOT_ACTIVE;
}

// The base key and the transaction of a Transacted call.
LONG resolve_transacted(HKEY key, HANDLE transaction, Key **base, std::shared_ptr<Transaction> *txn) {
  LONG status = joined_transaction(transaction, txn);
  return status == ERROR_SUCCESS ? resolve(key, base) : status;
}

}  // namespace

LONG RegOpenKeyEx(HKEY key, LPCTSTR sub_key, DWORD options, REGSAM access, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  Call call;
  Key *base;
  LONG status = resolve(key, &base);
  return status == ERROR_SUCCESS ? open_key(*base, nullptr, sub_key, access, result) : status;
}

LONG RegOpenKeyTransactedA(HKEY key, LPCTSTR sub_key, DWORD options, REGSAM access, PHKEY result,
                           HANDLE transaction, PVOID extended) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  Call call;
  Key *base;
  std::shared_ptr<Transaction> txn;
  LONG status = resolve_transacted(key, transaction, &base, &txn);
  return status == ERROR_SUCCESS ? open_key(*base, txn, sub_key, access, result) : status;
}

LONG RegCreateKeyEx(HKEY key, LPCTSTR sub_key, DWORD reserved, LPTSTR key_class, DWORD options,
                    REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  Call call;
  Key *base;
  LONG status = resolve(key, &base);
  return status == ERROR_SUCCESS ? create_key(*base, nullptr, sub_key, access, result, disposition) : status;
}

LONG RegCreateKeyTransactedA(HKEY key, LPCTSTR sub_key, DWORD reserved, LPTSTR key_class, DWORD options,
                             REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition,
                             HANDLE transaction, PVOID extended) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  Call call;
  Key *base;
  std::shared_ptr<Transaction> txn;
  LONG status = resolve_transacted(key, transaction, &base, &txn);
  return status == ERROR_SUCCESS ? create_key(*base, txn, sub_key, access, result, disposition) : status;
}

LONG RegCloseKey(HKEY key) {
  Call call;
  auto value = reinterpret_cast<UINT_PTR>(key);
  if (value >= 0x80000000u && value <= 0x80000006u) return ERROR_SUCCESS;
  auto it = registry().open_keys.find(key);
  if (it == registry().open_keys.end()) return ERROR_INVALID_HANDLE;
  delete *it;
  registry().open_keys.erase(it);
  return ERROR_SUCCESS;
}

LONG RegEnumKeyEx(HKEY key, DWORD index, LPTSTR name, LPDWORD name_length, LPDWORD reserved,
                  LPTSTR key_class, LPDWORD class_length, PFILETIME last_write) {
  Call call;
  Key *k;
  LONG status = resolve(key, &k);
  if (status != ERROR_SUCCESS) return status;
  if (!name || !name_length) return ERROR_INVALID_PARAMETER;
  if (!may(*k, KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
  std::string found;
  status = k->backend->subkey(*k, index, &found);
  if (status != ERROR_SUCCESS) return status;
  status = copy_name(found, name, name_length);
  if (status != ERROR_SUCCESS) return status;
  if (key_class && class_length && *class_length) key_class[0] = '\0';
  if (class_length) *class_length = 0;
  if (last_write) *last_write = FILETIME{0, 0};
  return ERROR_SUCCESS;
}

LONG RegEnumValue(HKEY key, DWORD index, LPTSTR name, LPDWORD name_length, LPDWORD reserved,
                  LPDWORD type, LPBYTE data, LPDWORD data_size) {
  Call call;
  Key *k;
  LONG status = resolve(key, &k);
  if (status != ERROR_SUCCESS) return status;
  if (!name || !name_length || (data && !data_size)) return ERROR_INVALID_PARAMETER;
  if (!may(*k, KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  StoredValue value;
  status = k->backend->value(*k, index, &value);
  if (status != ERROR_SUCCESS) return status;
  status = copy_name(value.name, name, name_length);
  if (status != ERROR_SUCCESS) return status;
  if (type) *type = value.type;
  return copy_data(value.data, data, data_size);
}

LONG RegQueryValueEx(HKEY key, LPCTSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                     LPDWORD data_size) {
  Call call;
  Key *k;
  LONG status = resolve(key, &k);
  if (status != ERROR_SUCCESS) return status;
  if (data && !data_size) return ERROR_INVALID_PARAMETER;
  if (!may(*k, KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  StoredValue value;
  status = k->backend->query(*k, name ? name : "", &value);
  if (status != ERROR_SUCCESS) return status;
  if (type) *type = value.type;
  return copy_data(value.data, data, data_size);
}

LONG RegSetValueEx(HKEY key, LPCTSTR name, DWORD reserved, DWORD type, const BYTE *data,
                   DWORD data_size) {
  Call call;
  Key *k;
  LONG status = resolve(key, &k);
  if (status != ERROR_SUCCESS) return status;
  if (!data && data_size) return ERROR_INVALID_PARAMETER;
  if (!may(*k, KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  std::string value_name = name ? name : "";
  if (value_name.size() > kMaxValueName) return ERROR_INVALID_PARAMETER;
  std::string bytes(reinterpret_cast<const char *>(data ? data : reinterpret_cast<const BYTE *>("")), data_size);
  return k->backend->set(*k, value_name, type, std::move(bytes));
}

LONG RegDeleteKey(HKEY key, LPCTSTR sub_key) {
  Call call;
  Key *k;
  LONG status = resolve(key, &k);
  return status == ERROR_SUCCESS ? delete_key(*k, nullptr, sub_key) : status;
}

LONG RegDeleteKeyTransactedA(HKEY key, LPCTSTR sub_key, REGSAM access, DWORD reserved, HANDLE transaction,
                             PVOID extended) {
  Call call;
  Key *k;
  std::shared_ptr<Transaction> txn;
  LONG status = resolve_transacted(key, transaction, &k, &txn);
  return status == ERROR_SUCCESS ? delete_key(*k, txn, sub_key) : status;
}

namespace {

// Nests the keys of a subtree read whole: keys[at] with its values, and its subkeys, which are the run
// of keys that runs gives for its id. take: the keys are the caller's, and their texts are moved.
void nest(std::vector<TreeKey> &keys, const std::unordered_map<KeyId, std::pair<size_t, size_t>> &runs, size_t at,
          bool take, OmraRegistryTree *out) {
  TreeKey &key = keys[at];
  out->name = take ? std::move(key.name) : key.name;
  out->values.reserve(key.values.size());
  for (StoredValue &v : key.values) {
    if (take) {
      out->values.push_back({std::move(v.name), v.type, std::move(v.data)});
    } else {
      out->values.push_back({v.name, v.type, v.data});
    }
  }
  auto run = runs.find(key.id);
  if (run == runs.end()) return;
  out->subkeys.resize(run->second.second - run->second.first);
  for (size_t i = 0; i < out->subkeys.size(); ++i) nest(keys, runs, run->second.first + i, take, &out->subkeys[i]);
}

LONG read_stored_tree(const Key &key, OmraRegistryTree *tree) {
  std::shared_ptr<std::vector<TreeKey>> read;
  bool kept = false;
  LONG status = store_of(key).read_tree(key.id, &read, &kept);
  if (status != ERROR_SUCCESS) return status;
  std::vector<TreeKey> &keys = *read;
  // After the key itself, the keys come ordered by parent: each parent's subkeys are one run.
  std::unordered_map<KeyId, std::pair<size_t, size_t>> runs;
  runs.reserve(keys.size());
  for (size_t i = 1; i < keys.size(); ++i) {
    auto [run, added] = runs.try_emplace(keys[i].parent, i, i + 1);
    if (!added) run->second.second = i + 1;
  }
  nest(keys, runs, 0, !kept, tree);
  return ERROR_SUCCESS;
}

// Reads key and everything below it item by item through the backends (for keys in or above
// unixODBC's files, which no single statement holds).
LONG walk_tree(Key key, OmraRegistryTree *tree, const std::string &name) {
  tree->name = name;
  StoredValue value;
  for (DWORD index = 0;; ++index) {
    LONG status = key.backend->value(key, index, &value);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) return status;
    tree->values.push_back({std::move(value.name), value.type, std::move(value.data)});
  }
  std::string subkey;
  for (DWORD index = 0;; ++index) {
    LONG status = key.backend->subkey(key, index, &subkey);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) return status;
    Key child;
    bool created = false;
    status = locate(key, Path{subkey}, false, &child, &created);
    if (status != ERROR_SUCCESS) return status;
    child.subkeys = Cursor();
    child.values = Cursor();
    status = walk_tree(child, &tree->subkeys.emplace_back(), subkey);
    if (status != ERROR_SUCCESS) return status;
  }
  return ERROR_SUCCESS;
}

}  // namespace

LONG OmraRegReadTree(HKEY key, LPCTSTR sub_key, OmraRegistryTree *tree) {
  if (!tree) return ERROR_INVALID_PARAMETER;
  *tree = OmraRegistryTree();
  Call call;
  Key *base;
  LONG status = resolve(key, &base);
  if (status != ERROR_SUCCESS) return status;
  Key found;
  bool created = false;
  status = locate(*base, split(sub_key), false, &found, &created);
  if (status != ERROR_SUCCESS) return status;
  if (!may(found, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
  found.subkeys = Cursor();
  found.values = Cursor();
  bool in_store = found.backend == &store_backend();
  if (in_store && !found.path.empty() && !above_mount(found.hive, found.path)) {
    status = read_stored_tree(found, tree);
  } else {
    // The key's name as kept: its section's in an ini file, its row's in a store.
    std::string name = found.section.empty() && !found.path.empty() ? found.path.back() : found.section;
    if (in_store) status = store_of(found).key_name(found.id, &name);
    if (status == ERROR_SUCCESS) status = walk_tree(found, tree, name);
  }
  if (status != ERROR_SUCCESS) *tree = OmraRegistryTree();
  return status;
}

namespace {

// Whether the names and depth of tree, written at depth levels below its hive's root, are ones that
// RegCreateKeyEx and RegSetValueEx take: each subkey a single non-empty level of at most 255 characters.
LONG check_tree(const OmraRegistryTree &tree, size_t depth) {
  // A name with a NUL in it could be written but never named again through the calls.
  for (const OmraRegistryTree::Value &value : tree.values) {
    if (value.name.size() > kMaxValueName || value.name.find('\0') != std::string::npos) return ERROR_INVALID_PARAMETER;
  }
  for (const OmraRegistryTree &sub : tree.subkeys) {
    if (depth + 1 > kMaxDepth || sub.name.empty() || sub.name.size() > kMaxKeyName ||
        sub.name.find_first_of(std::string("\\\0", 2)) != std::string::npos) {
      return ERROR_INVALID_PARAMETER;
    }
    LONG status = check_tree(sub, depth + 1);
    if (status != ERROR_SUCCESS) return status;
  }
  return ERROR_SUCCESS;
}

// Whether what tree puts at path (from the hive's root) into unixODBC's files is what they hold: a file
// holds sections only, a section string entries only. Checked before a key-by-key write begins, so that
// the files' rules never stop it part way.
LONG check_ini_rules(Hive hive, Path *path, const OmraRegistryTree &tree) {
  if (hive == Hive::kNone) return tree.values.empty() && tree.subkeys.empty() ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
  if (mount_of(hive, *path)) {
    const size_t level = path->size() - 3;  // 0: the file, 1: a section
    if (!tree.values.empty() && level == 0) return ERROR_INVALID_PARAMETER;
    for (const OmraRegistryTree::Value &value : tree.values) {
      std::string text = value.data;
      if (!ini_entry_ok(value.name, value.type, &text)) return ERROR_INVALID_PARAMETER;
    }
    if (!tree.subkeys.empty() && level > 0) return ERROR_ACCESS_DENIED;
    for (const OmraRegistryTree &sub : tree.subkeys) {
      if (!ini_name_ok(sub.name)) return ERROR_INVALID_PARAMETER;
    }
  }
  for (const OmraRegistryTree &sub : tree.subkeys) {
    path->push_back(sub.name);
    LONG status = check_ini_rules(hive, path, sub);
    path->pop_back();
    if (status != ERROR_SUCCESS) return status;
  }
  return ERROR_SUCCESS;
}

// Writes tree at key item by item through the backends (for keys in or above unixODBC's files).
LONG walk_write(const Key &key, const OmraRegistryTree &tree) {
  for (const OmraRegistryTree::Value &value : tree.values) {
    LONG status = key.backend->set(key, value.name, value.type, value.data);
    if (status != ERROR_SUCCESS) return status;
  }
  for (const OmraRegistryTree &sub : tree.subkeys) {
    Key child;
    bool created = false;
    LONG status = locate(key, Path{sub.name}, true, &child, &created);
    if (status == ERROR_SUCCESS) status = walk_write(child, sub);
    if (status != ERROR_SUCCESS) return status;
  }
  return ERROR_SUCCESS;
}

}  // namespace

LONG OmraRegWriteTree(HKEY key, LPCTSTR sub_key, const OmraRegistryTree &tree) {
  Call call;
  Key *base;
  LONG status = resolve(key, &base);
  if (status != ERROR_SUCCESS) return status;
  Path names = split(sub_key);
  bool creates = !names.empty() || !tree.subkeys.empty();
  if ((creates && !may(*base, KEY_CREATE_SUB_KEY)) || (names.empty() && !tree.values.empty() && !may(*base, KEY_SET_VALUE))) {
    return ERROR_ACCESS_DENIED;
  }
  status = check_names(*base, names, true);
  if (status == ERROR_SUCCESS) status = check_tree(tree, base->path.size() + names.size());
  if (status != ERROR_SUCCESS) return status;

  Path full = base->path;
  full.insert(full.end(), names.begin(), names.end());
  if (base->backend == &store_backend() && !full.empty() && !above_mount(base->hive, full) && !mount_of(base->hive, full)) {
    return store_of(*base).write_tree(base->id, names, tree);
  }
  // Key by key, inside a transaction of the call's own, or inside the key's transaction back to where
  // it was when the call began, so that all of it is written or nothing (the ini files after the stores
  // commit).
  status = check_ini_rules(base->hive, &full, tree);
  if (status != ERROR_SUCCESS) return status;
  Key start = *base;
  std::shared_ptr<Transaction> own;
  HiveStore *marked = nullptr;
  size_t ini_writes = 0, new_sections = 0;
  if (!start.txn) {
    own = std::make_shared<Transaction>();
    own->for_writing = true;
    start.txn = own;
  } else {
    ini_writes = start.txn->ini_writes.size();
    new_sections = start.txn->new_sections.size();
    if (start.hive != Hive::kNone) {
      marked = &store_of(start);
      status = marked->begin_mark();
    }
  }
  Key found;
  bool created = false;
  if (status == ERROR_SUCCESS) status = locate(start, names, true, &found, &created);
  if (status == ERROR_SUCCESS) status = found.backend->writable(found);
  if (status == ERROR_SUCCESS) status = walk_write(found, tree);
  if (own) {
    LONG ended = end_transaction(*own, status == ERROR_SUCCESS);
    if (status == ERROR_SUCCESS) status = ended;
  } else {
    if (marked) marked->end_mark(status == ERROR_SUCCESS);
    if (status != ERROR_SUCCESS) {
      start.txn->ini_writes.erase(start.txn->ini_writes.begin() + static_cast<std::ptrdiff_t>(ini_writes),
                                  start.txn->ini_writes.end());
      start.txn->new_sections.erase(start.txn->new_sections.begin() + static_cast<std::ptrdiff_t>(new_sections),
                                    start.txn->new_sections.end());
    }
  }
  return status;
}

LONG RegDeleteValue(HKEY key, LPCTSTR name) {
  Call call;
  Key *k;
  LONG status = resolve(key, &k);
  if (status != ERROR_SUCCESS) return status;
  if (!may(*k, KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  return k->backend->remove_value(*k, name ? name : "");
}

HANDLE CreateTransaction(LPSECURITY_ATTRIBUTES attributes, void *uow, DWORD create_options, DWORD isolation_level,
                         DWORD isolation_flags, DWORD timeout, LPTSTR description) {
  Call call;
  auto txn = std::make_shared<Transaction>();
  txn->for_writing = (create_options & TRANSACTION_FOR_WRITING) != 0;
  HANDLE handle = txn.get();
  registry().transactions.emplace(handle, std::move(txn));
  return handle;
}

BOOL CommitTransaction(HANDLE transaction) {
  Call call;
  std::shared_ptr<Transaction> txn = find_transaction(transaction);
  if (!txn) return fail_with(ERROR_INVALID_HANDLE);
  if (txn->state == Transaction::State::kCommitted) return fail_with(ERROR_TRANSACTION_ALREADY_COMMITTED);
  if (txn->state == Transaction::State::kRolledBack) return fail_with(ERROR_TRANSACTION_ALREADY_ABORTED);
  LONG status = end_transaction(*txn, true);
  return status == ERROR_SUCCESS ? TRUE : fail_with(status);
}

BOOL RollbackTransaction(HANDLE transaction) {
  Call call;
  std::shared_ptr<Transaction> txn = find_transaction(transaction);
  if (!txn) return fail_with(ERROR_INVALID_HANDLE);
  if (txn->state == Transaction::State::kCommitted) return fail_with(ERROR_TRANSACTION_ALREADY_COMMITTED);
  if (txn->state == Transaction::State::kRolledBack) return fail_with(ERROR_TRANSACTION_ALREADY_ABORTED);
  end_transaction(*txn, false);
  return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
  Call call;
  auto it = registry().transactions.find(handle);
  if (it == registry().transactions.end()) return fail_with(ERROR_INVALID_HANDLE);
  if (it->second->state == Transaction::State::kActive) end_transaction(*it->second, false);
  registry().transactions.erase(it);
  return TRUE;
}

DWORD GetLastError() { return t_last_error; }

void SetLastError(DWORD error) { t_last_error = error; }
