// One hive's SQLite store: keys as a tree of rows, values in creation order.
//
// The store is opened on first use and reopened when the file it names changes (the environment that
// names it was changed) or the process forked. Its statements are prepared once per connection. Every write is one IMMEDIATE transaction in WAL mode,
// with a busy time-out, so that another process's writes wait instead of failing and a process killed
// at any moment leaves the last committed state. A file that is not a database or is another
// program's database is refused with ERROR_BADDB. One that fails the check of the whole file, made before
// the first write of the process, is never written; until then reads check the pages they meet.
#pragma once

#include <sqlite3.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "omraplatform/registry.h"

namespace omra::registry_detail {

using KeyId = int64_t;
constexpr KeyId kRootKey = 1;

struct StoredValue {
  std::string name;
  DWORD type = REG_NONE;
  std::string data;
};

// One key of a subtree read whole, with its values in the order they enumerate.
struct TreeKey {
  KeyId id = 0;
  KeyId parent = 0;
  std::string name;
  std::vector<StoredValue> values;
};

// Where a walk over one key's subkeys or values stopped, kept with the handle: the next item is then one
// index seek away whatever the key's size. A walk continues after the item it returned last, so items
// added or removed between calls shift nothing: none is skipped and none comes twice.
struct Cursor {
  KeyId key = 0;  // 0: no walk yet
  DWORD index = 0;
  int64_t row = 0;   // values: the row of the item at index
  std::string name;  // subkeys: the name of the item at index
};

class HiveStore {
 public:
  // env_name: the variable that names the file; fallback: how to find it when that is unset.
  // shared_with_readers: other users may read the store without being allowed to write it or its folder
  // (the machine hive), so its journal files are kept when the last writer closes it.
  HiveStore(const char *env_name, std::string (*fallback)(), bool shared_with_readers = false);
  ~HiveStore();
  HiveStore(const HiveStore &) = delete;
  HiveStore &operator=(const HiveStore &) = delete;

  // Whether the store may be written (tries to open it first).
  LONG writable();
  // Resolves names below parent; ERROR_FILE_NOT_FOUND when one is missing, ERROR_KEY_DELETED when parent
  // itself is gone.
  LONG find(KeyId parent, const std::vector<std::string> &names, KeyId *id);
  // Creates the missing keys below parent in one transaction. created: whether the last one was new.
  LONG create(KeyId parent, const std::vector<std::string> &names, KeyId *id, bool *created);
  // ERROR_SUCCESS when the key still exists, ERROR_KEY_DELETED when another handle removed it.
  LONG exists(KeyId id);
  LONG subkey_at(KeyId id, DWORD index, std::string *name, Cursor *cursor);
  LONG subkey_names(KeyId id, std::vector<std::string> *names);
  LONG value_at(KeyId id, DWORD index, StoredValue *value, Cursor *cursor);
  LONG query(KeyId id, const std::string &name, StoredValue *value);
  // The key id and every key below it, read in one read transaction (so as of one moment even outside
  // a transaction): keys[0] is the key itself, the others follow ordered by parent and then by name, so
  // that each key's subkeys come in the order they enumerate. ERROR_KEY_DELETED when the key is gone.
  // The last tree read is kept, once it was read twice unchanged, and given again while the store has
  // not changed since. *kept: *keys is the kept copy, not to be changed; otherwise the caller may take
  // from it.
  LONG read_tree(KeyId id, std::shared_ptr<std::vector<TreeKey>> *keys, bool *kept);
  // The key's name as stored ("" for the root; name may be null); ERROR_KEY_DELETED when it is gone.
  LONG key_name(KeyId id, std::string *name);
  LONG set(KeyId id, const std::string &name, DWORD type, const std::string &data);
  // Creates the missing keys names below parent and writes tree at the last of them (tree's own name is not
  // used), in one write: the keys of tree that are missing are created and its values set, replacing a value
  // of the same name. A level of the tree is a few statements of many rows each, however many keys it has.
  // The names and the tree's depth are checked by the caller.
  LONG write_tree(KeyId parent, const std::vector<std::string> &names, const OmraRegistryTree &tree);
  // Deletes the child named name of parent with its values; ERROR_ACCESS_DENIED while it has children.
  LONG remove_key(KeyId parent, const std::string &name);
  LONG remove_value(KeyId id, const std::string &name);
  // Transactions. A store taken by a transaction begins its SQLite transaction on the next call: a read
  // snapshot (the write lock when write) that every call shares until commit or rollback. Inside it each
  // write is its own savepoint, so that a call that fails leaves the transaction as it was before the
  // call. A transaction's store keeps the file it began with, whatever the environment names later.
  void start_transaction(bool write);
  LONG commit_transaction();
  void rollback_transaction();
  // Inside a transaction, a point that a call of many writes goes back to when it fails part way:
  // end_mark(false) undoes every write since begin_mark, end_mark(true) keeps them. Nothing to do when
  // the store has no file yet.
  LONG begin_mark();
  void end_mark(bool keep);
  // Releases the connection and its statements; the last connection to close moves every write from the
  // write-ahead log into the main file. A connection inherited over fork is abandoned instead: it belongs
  // to the parent. The store opens again on the next call.
  void close();

 private:
  enum class Mode { kRead, kWrite };
  LONG open(Mode mode);
  LONG open_in_transaction(Mode mode);
  LONG begin_transaction();
  LONG open_file(const std::string &path, Mode mode);
  LONG identity(int64_t *application_id, int64_t *tables);
  LONG read_identity(int64_t *application_id, int64_t *tables);
  LONG initialise();
  // Whether the store is in the form this version writes (ids kept unique, the order index, WAL mode).
  LONG in_current_form(bool *current);
  // Reads the whole file (PRAGMA quick_check): ERROR_BADDB when it is damaged.
  LONG check_file();
  LONG keep_ids_unique();
  void add_order_index();
  LONG exec(const char *sql);
  LONG use_wal();
  void keep_journal_files();
  // A write of more than one statement is a savepoint inside a transaction; Write::kOneStatement is one
  // that changes the store with a single statement, which SQLite undoes by itself when it fails.
  enum class Write { kSteps, kOneStatement };
  LONG begin_write(Write kind = Write::kSteps);
  LONG finish_write(LONG status, Write kind = Write::kSteps);
  LONG find_child(KeyId parent, const std::string &name, KeyId *id);
  // create's work inside a write that is already open.
  LONG create_path(KeyId parent, const std::vector<std::string> &names, KeyId *id, bool *created);
  // write_tree's rows, inside its write: the values of keys (each with the id it was given), then
  // their subkeys, level by level.
  struct TreeLevelKey {
    KeyId id;
    const OmraRegistryTree *tree;
  };
  LONG write_values(const std::vector<TreeLevelKey> &keys);
  LONG write_subkeys(const std::vector<TreeLevelKey> &keys, std::vector<TreeLevelKey> *below);
  LONG read_tree_rows(KeyId id, std::vector<TreeKey> *keys);
  // SQLite's data version of the open read transaction: it moves with every commit of another
  // connection, in this process or another, and never with this connection's own.
  LONG data_version(int64_t *version);
  // Where the statement numbered which is kept once prepared for this connection.
  sqlite3_stmt **slot(int which);
  // The result when a walk or look-up found nothing: ERROR_KEY_DELETED when the key is gone, else absent.
  LONG absent_or_deleted(KeyId id, LONG absent);

  const char *m_env_name;
  std::string (*m_fallback)();
  bool m_shared_with_readers;
  std::string m_path;
  unsigned m_pid = 0;  // the fork generation the connection was opened in
  sqlite3 *m_db = nullptr;
  std::vector<sqlite3_stmt *> m_kept;
  std::vector<sqlite3 *> m_inherited;  // connections of the parent process, abandoned after fork
  bool m_read_only = false;
  bool m_missing = false;  // no file yet: reads see an empty hive, the first write creates it
  bool m_unchecked = false;  // the file has not been checked whole yet: done before the first write
  bool m_marked = false;     // begin_mark set its savepoint
  enum class Txn { kNone, kPending, kOpen } m_txn = Txn::kNone;
  bool m_txn_write = false;
  LONG m_txn_failure = ERROR_SUCCESS;  // set when SQLite ended the transaction on an error
  // The last subtree read whole, valid while neither another connection (the data version) nor this one
  // (its count of changed rows) has changed the store: its stamp, and its keys once it was read twice.
  // Trees read inside a write transaction are never kept: a rollback would undo its writes without
  // moving either count.
  struct TreeCache {
    KeyId id = 0;
    int64_t data_version = 0;
    int64_t changes = 0;
    std::shared_ptr<std::vector<TreeKey>> keys;
  } m_tree_cache;
};

// The result code for an SQLite result.
LONG status_of(int sqlite_result);

}  // namespace omra::registry_detail
