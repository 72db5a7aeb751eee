// The SQLite store of one hive.
#include "registry/store.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>

namespace omra::registry_detail {
namespace {

// Marks a database as a registry store ("OMRG"), so that another program's database is never taken
// for an empty hive and written into.
constexpr int kApplicationId = 0x4F4D5247;
constexpr int kBusyTimeoutMs = 10000;

// The statements a store keeps prepared, by number.
enum Sql : int {
  kBegin,
  kBeginImmediate,
  kCommit,
  kRollback,
  kSavepoint,
  kRelease,
  kRollbackTo,
  kMark,
  kReleaseMark,
  kRollbackToMark,
  kFindChild,
  kInsertKey,
  kHasChildren,
  kDeleteKey,
  kSubkeyFrom,   // the first subkey named name or after it
  kSubkeyAfter,  // the first subkey named after name
  kSubkeyAt,     // by position, for a walk that does not go on from the last item
  kSubkeyNames,
  kValueFrom,   // the first value from row on
  kValueAfter,  // the first value after row
  kValueAt,     // by position
  kQueryValue,
  kSetValue,
  kDeleteValues,
  kDeleteValue,
  kKeyName,
  kValuesOf,
  kSubkeysOf,
  kValuesBelow,
  kDataVersion,
  kSqlCount
};

const char *const kSqlText[kSqlCount] = {
    "BEGIN",
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    "SAVEPOINT registry_call",
    "RELEASE registry_call",
    "ROLLBACK TO registry_call",
    "SAVEPOINT registry_mark",
    "RELEASE registry_mark",
    "ROLLBACK TO registry_mark",
    "SELECT id FROM keys WHERE parent = ? AND name = ?",
    // A parent that another handle deleted gets no child.
    "INSERT INTO keys(parent, name) SELECT ?1, ?2 WHERE EXISTS(SELECT 1 FROM keys WHERE id = ?1)",
    "SELECT 1 FROM keys WHERE parent = ? LIMIT 1",
    "DELETE FROM keys WHERE id = ?",
    "SELECT name FROM keys WHERE parent = ? AND name >= ? ORDER BY name LIMIT 1",
    "SELECT name FROM keys WHERE parent = ? AND name > ? ORDER BY name LIMIT 1",
    "SELECT name FROM keys WHERE parent = ? ORDER BY name LIMIT 1 OFFSET ?",
    "SELECT name FROM keys WHERE parent = ? ORDER BY name",
    "SELECT name, type, data, id FROM vals WHERE key = ? AND id >= ? ORDER BY id LIMIT 1",
    "SELECT name, type, data, id FROM vals WHERE key = ? AND id > ? ORDER BY id LIMIT 1",
    "SELECT name, type, data, id FROM vals WHERE key = ? ORDER BY id LIMIT 1 OFFSET ?",
    "SELECT name, type, data FROM vals WHERE key = ? AND name = ?",
    // Rewriting a value keeps its row, and with it its place in the enumeration.
    // Nothing is written to a key that another handle deleted.
    "INSERT INTO vals(key, name, type, data) SELECT ?1, ?2, ?3, ?4 WHERE EXISTS(SELECT 1 FROM keys WHERE id = ?1) "
    "ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data",
    "DELETE FROM vals WHERE key = ?",
    "DELETE FROM vals WHERE key = ? AND name = ?",
    "SELECT name FROM keys WHERE id = ?",
    "SELECT key, name, type, data FROM vals WHERE key = ? ORDER BY id",
    "SELECT k.id, k.parent, k.name, EXISTS(SELECT 1 FROM keys c WHERE c.parent = k.id) FROM keys k"
    " WHERE k.parent = ? ORDER BY k.name",
    "SELECT v.key, v.name, v.type, v.data FROM keys k JOIN vals v ON v.key = k.id WHERE k.parent = ?"
    " ORDER BY k.name, v.id",
    "PRAGMA data_version",
};

class Statement {
 public:
  // A statement of its own, finalised at the end of the scope.
  Statement(sqlite3 *db, const char *sql)
      : m_result(sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr)), m_owned(true) {}
  // A statement the store keeps: reset and unbound at the end of the scope, so that it holds no read
  // transaction and no caller's text between calls.
  Statement(sqlite3 *db, sqlite3_stmt **slot, int which) : m_result(SQLITE_OK), m_owned(false) {
    if (!*slot) m_result = sqlite3_prepare_v3(db, kSqlText[which], -1, SQLITE_PREPARE_PERSISTENT, slot, nullptr);
    m_stmt = *slot;
  }
  // A kept statement of a text made at run time.
  Statement(sqlite3 *db, sqlite3_stmt **slot, const std::string &sql) : m_result(SQLITE_OK), m_owned(false) {
    if (!*slot) m_result = sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, slot, nullptr);
    m_stmt = *slot;
  }
  ~Statement() {
    if (m_owned) {
      sqlite3_finalize(m_stmt);
    } else if (m_stmt) {
      sqlite3_reset(m_stmt);
      sqlite3_clear_bindings(m_stmt);
    }
  }
  Statement(const Statement &) = delete;
  Statement &operator=(const Statement &) = delete;

  bool ok() const { return m_result == SQLITE_OK; }
  int result() const { return m_result; }
  Statement &bind(int index, int64_t value) {
    if (ok()) m_result = sqlite3_bind_int64(m_stmt, index, value);
    return *this;
  }
  // Texts and blobs are bound without a copy, so they must outlive the step: a temporary cannot be bound.
  Statement &bind(int index, const std::string &text) {
    if (ok()) m_result = sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    return *this;
  }
  Statement &bind(int index, std::string &&text) = delete;
  Statement &bind_blob(int index, const std::string &data) {
    // A zero-length blob is still a blob, not NULL.
    if (ok()) m_result = sqlite3_bind_blob(m_stmt, index, data.data() ? data.data() : "", static_cast<int>(data.size()), SQLITE_STATIC);
    return *this;
  }
  Statement &bind_blob(int index, std::string &&data) = delete;
  // SQLITE_ROW, SQLITE_DONE or an error.
  int step() { return ok() ? sqlite3_step(m_stmt) : m_result; }
  int64_t integer(int column) { return sqlite3_column_int64(m_stmt, column); }
  std::string text(int column) {
    const unsigned char *p = sqlite3_column_text(m_stmt, column);
    return p ? std::string(reinterpret_cast<const char *>(p), static_cast<size_t>(sqlite3_column_bytes(m_stmt, column))) : std::string();
  }
  bool null(int column) { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
  std::string blob(int column) {
    const void *p = sqlite3_column_blob(m_stmt, column);
    return p ? std::string(static_cast<const char *>(p), static_cast<size_t>(sqlite3_column_bytes(m_stmt, column))) : std::string();
  }

 private:
  sqlite3_stmt *m_stmt = nullptr;
  int m_result;
  bool m_owned;
};

// A subtree is read a level at a time down to this depth below its key, two statements a level; below
// that, key by key.
constexpr int kTreeLevels = 8;

// The statement of the keys (values false) or of the values (true) at depth levels below a key (?1):
// keys with their parent, name and (at the last level) whether they have subkeys, in the order of their names along the
// path; values in the order of their keys, each key's in row order.
const std::string &level_sql(int depth, bool values) {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> made;
    for (int d = 1; d <= kTreeLevels; ++d) {
      std::string k = "k" + std::to_string(d);
      std::string from = "keys k1", order = "k1.name";
      for (int i = 2; i <= d; ++i) {
        std::string ki = "k" + std::to_string(i), above = "k" + std::to_string(i - 1);
        from += " JOIN keys " + ki + " ON " + ki + ".parent = " + above + ".id";
        order += ", " + ki + ".name";
      }
      // Whether a key has subkeys matters only at the last level, below which the walk goes key by key.
      std::string has_subkeys = d < kTreeLevels ? "0" : "EXISTS(SELECT 1 FROM keys c WHERE c.parent = " + k + ".id)";
      made.push_back("SELECT " + k + ".id, " + k + ".parent, " + k + ".name, " + has_subkeys + " FROM " + from +
                     " WHERE k1.parent = ?1 ORDER BY " + order);
      made.push_back("SELECT v.key, v.name, v.type, v.data FROM " + from + " JOIN vals v ON v.key = " + k +
                     ".id WHERE k1.parent = ?1 ORDER BY " + order + ", v.id");
    }
    return made;
  }();
  return texts[static_cast<size_t>(2 * (depth - 1) + (values ? 1 : 0))];
}

// A tree is written with statements of up to this many rows each.
constexpr int kRowsPerStatement = 32;

// The statement that writes rows rows of a tree: subkeys (parent, name), each giving back its key's id
// whether it was new or there already, or values (key, name, type, data), replacing a value of the same
// name in its row. The update that gives an existing key back leaves it as it was.
const std::string &rows_sql(bool values, int rows) {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> made;
    for (bool v : {false, true}) {
      for (int n = 1; n <= kRowsPerStatement; ++n) {
        std::string sql = v ? "INSERT INTO vals(key, name, type, data) VALUES " : "INSERT INTO keys(parent, name) VALUES ";
        for (int i = 0; i < n; ++i) sql += i == 0 ? (v ? "(?,?,?,?)" : "(?,?)") : (v ? ",(?,?,?,?)" : ",(?,?)");
        sql += v ? " ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data"
                 : " ON CONFLICT(parent, name) DO UPDATE SET parent = excluded.parent RETURNING id, parent, name";
        made.push_back(std::move(sql));
      }
    }
    return made;
  }();
  return texts[static_cast<size_t>((values ? kRowsPerStatement : 0) + rows - 1)];
}

// Where a store keeps its statements beyond the fixed ones: the levels of a tree read, then the rows of
// a tree written.
int level_slot(int depth, bool values) { return kSqlCount + 2 * (depth - 1) + (values ? 1 : 0); }
int rows_slot(bool values, int rows) {
  return kSqlCount + 2 * kTreeLevels + (values ? kRowsPerStatement : 0) + rows - 1;
}

// Names as the store compares them (COLLATE NOCASE: ASCII letters without regard to case).
bool same_stored_name(const std::string &a, const std::string &b) {
  auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return fold(x) == fold(y); });
}

// Which statement finds the index-th item of a walk. A walk asks for the item after the one it had last
// (or for that one again, after ERROR_MORE_DATA): the cursor finds it with one seek, from (same item) or
// after (next item) where it stopped; index 0 seeks from the start. Any other index is counted from the
// start (at).
int walk_statement(const Cursor &cursor, KeyId id, DWORD index, int from, int after, int at) {
  if (index == 0) return from;
  if (cursor.key != id || (index != cursor.index && index != cursor.index + 1)) return at;
  return index == cursor.index ? from : after;
}

// Counts the forks this process came through, so that a store notices a fork without asking the kernel
// for its pid on every call.
std::atomic<unsigned> g_forks{0};
void count_fork() { g_forks.fetch_add(1, std::memory_order_relaxed); }
const bool g_fork_counted = pthread_atfork(nullptr, nullptr, count_fork) == 0;

unsigned fork_generation() {
  // Without the handler a fork cannot be told from the counter: the pid is asked every time.
  return g_fork_counted ? g_forks.load(std::memory_order_relaxed) : static_cast<unsigned>(getpid());
}

// A store file as it was when this process checked it whole.
struct FileIdentity {
  dev_t device;
  ino_t inode;
  off_t size;
  time_t seconds;
  long nanoseconds;
  bool operator==(const FileIdentity &) const = default;
};
std::vector<FileIdentity> g_checked;  // used under the registry's lock

LONG step_status(int rc) { return rc == SQLITE_ROW || rc == SQLITE_DONE ? ERROR_SUCCESS : status_of(rc); }

// Steps a "SELECT name, type, data[, id]" statement into *value (and *row); when there is no row,
// not_found.
LONG read_value(Statement &s, StoredValue *value, LONG not_found, int64_t *row = nullptr) {
  int rc = s.step();
  if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? not_found : status_of(rc);
  value->name = s.text(0);
  value->type = static_cast<DWORD>(s.integer(1));
  value->data = s.blob(2);
  if (row) *row = s.integer(3);
  return ERROR_SUCCESS;
}

}  // namespace

LONG status_of(int sqlite_result) {
  switch (sqlite_result & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return ERROR_SUCCESS;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_SCHEMA:
    case SQLITE_FORMAT:
      return ERROR_BADDB;
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
      return ERROR_ACCESS_DENIED;
    case SQLITE_CANTOPEN:
      return ERROR_CANTOPEN;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ERROR_BUSY;
    case SQLITE_NOMEM:
      return ERROR_OUTOFMEMORY;
    case SQLITE_FULL:
      return ERROR_CANTWRITE;
    default:
      return ERROR_REGISTRY_IO_FAILED;
  }
}

HiveStore::HiveStore(const char *env_name, std::string (*fallback)(), bool shared_with_readers)
    : m_env_name(env_name), m_fallback(fallback), m_shared_with_readers(shared_with_readers) {}

HiveStore::~HiveStore() { close(); }

void HiveStore::close() {
  if (m_db && m_txn == Txn::kOpen) m_txn_failure = ERROR_TRANSACTION_NOT_ACTIVE;
  if (m_db && m_pid == fork_generation()) {
    for (sqlite3_stmt *stmt : m_kept) sqlite3_finalize(stmt);
    sqlite3_close_v2(m_db);
  } else if (m_db) {
    // A connection inherited over fork belongs to the parent; closing it here could checkpoint or
    // remove the parent's WAL file, so it is left alone, and so are its statements. It stays listed,
    // so that it is never taken for a leak.
    m_inherited.push_back(m_db);
  }
  m_kept.clear();
  m_db = nullptr;
  m_read_only = false;
  m_missing = false;
  m_unchecked = false;
  m_marked = false;
  m_tree_cache = TreeCache();
}

sqlite3_stmt **HiveStore::slot(int which) {
  if (m_kept.empty()) m_kept.assign(static_cast<size_t>(rows_slot(true, kRowsPerStatement) + 1), nullptr);
  return &m_kept[static_cast<size_t>(which)];
}

LONG HiveStore::exec(const char *sql) {
  return status_of(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr));
}

LONG HiveStore::open(Mode mode) {
  if (m_txn == Txn::kOpen) return open_in_transaction(mode);
  const char *named = std::getenv(m_env_name);
  std::string path = named && *named ? std::string(named) : m_fallback();
  if (path.empty()) return ERROR_CANTOPEN;
  if ((m_db || m_missing) && (path != m_path || m_pid != fork_generation())) close();
  LONG status = ERROR_SUCCESS;
  if (m_db) {
    status = mode == Mode::kWrite && m_read_only ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
    if (status == ERROR_SUCCESS && mode == Mode::kWrite && m_unchecked) status = check_file();
  } else {
    // A missing file is looked for again on every call: another process may have created it.
    m_missing = false;
    m_path = path;
    m_pid = fork_generation();
    status = open_file(path, mode);
  }
  if (status == ERROR_SUCCESS && m_txn == Txn::kPending) status = begin_transaction();
  return status;
}

LONG HiveStore::open_in_transaction(Mode mode) {
  if (m_pid != fork_generation()) return ERROR_TRANSACTION_NOT_ACTIVE;  // the parent's transaction
  if (m_txn_failure != ERROR_SUCCESS) return m_txn_failure;
  if (m_db) {
    if (mode == Mode::kRead) return ERROR_SUCCESS;
    if (m_read_only) return ERROR_ACCESS_DENIED;
    return m_unchecked ? check_file() : ERROR_SUCCESS;
  }
  if (mode == Mode::kRead) return ERROR_SUCCESS;  // still no file: the hive is empty
  // The store did not exist when the transaction began; its first write creates it and takes the lock.
  // Setting the new file up takes transactions of its own, before this one begins.
  m_missing = false;
  m_txn = Txn::kPending;
  LONG status = open_file(m_path, Mode::kWrite);
  if (status != ERROR_SUCCESS) return status;
  m_txn_write = true;
  return begin_transaction();
}

LONG HiveStore::begin_transaction() {
  m_txn = Txn::kOpen;
  if (!m_db) return ERROR_SUCCESS;
  int which = m_txn_write && !m_read_only ? kBeginImmediate : kBegin;
  Statement begin(m_db, slot(which), which);
  LONG status = step_status(begin.step());
  if (status != ERROR_SUCCESS) m_txn = Txn::kPending;  // the next call tries again
  return status;
}

void HiveStore::start_transaction(bool write) {
  m_txn = Txn::kPending;
  m_txn_write = write;
  m_txn_failure = ERROR_SUCCESS;
}

LONG HiveStore::begin_mark() {
  m_marked = false;
  LONG status = open(Mode::kRead);
  if (status != ERROR_SUCCESS || !m_db || m_txn != Txn::kOpen) return status;
  Statement mark(m_db, slot(kMark), kMark);
  status = step_status(mark.step());
  m_marked = status == ERROR_SUCCESS;
  return status;
}

void HiveStore::end_mark(bool keep) {
  if (!m_marked) return;
  m_marked = false;
  // An error that ended the whole SQLite transaction took the mark with it.
  if (!m_db || sqlite3_get_autocommit(m_db)) return;
  if (!keep) {
    Statement undo(m_db, slot(kRollbackToMark), kRollbackToMark);
    undo.step();
  }
  Statement release(m_db, slot(kReleaseMark), kReleaseMark);
  release.step();
}

LONG HiveStore::commit_transaction() {
  LONG status = m_txn_failure;
  bool open = m_db && m_txn == Txn::kOpen && m_pid == fork_generation() && !sqlite3_get_autocommit(m_db);
  if (open && status == ERROR_SUCCESS) {
    Statement commit(m_db, slot(kCommit), kCommit);
    status = step_status(commit.step());
  }
  if (open && status != ERROR_SUCCESS) {
    Statement rollback(m_db, slot(kRollback), kRollback);
    rollback.step();
  }
  m_txn = Txn::kNone;
  m_txn_write = false;
  m_txn_failure = ERROR_SUCCESS;
  return status;
}

void HiveStore::rollback_transaction() {
  if (m_db && m_txn == Txn::kOpen && m_pid == fork_generation() && !sqlite3_get_autocommit(m_db)) {
    Statement rollback(m_db, slot(kRollback), kRollback);
    rollback.step();
  }
  m_txn = Txn::kNone;
  m_txn_write = false;
  m_txn_failure = ERROR_SUCCESS;
}

LONG HiveStore::open_file(const std::string &path, Mode mode) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_CANTOPEN;
    if (mode == Mode::kRead) {
      m_missing = true;
      return ERROR_SUCCESS;
    }
    std::error_code ignored;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty() && !std::filesystem::exists(parent, ignored)) {
      std::filesystem::create_directories(parent, ignored);
      chmod(parent.c_str(), 0700);
    }
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
    } else if (errno != EEXIST) {
      return errno == EACCES || errno == EROFS ? ERROR_ACCESS_DENIED : ERROR_CANTOPEN;
    }
  } else if (!S_ISREG(st.st_mode)) {
    return ERROR_CANTOPEN;
  }

  // Every call reaches a store under the registry's lock, so the connection needs no lock of SQLite's.
  int rc = sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK || access(path.c_str(), W_OK) != 0) {
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    if (mode == Mode::kWrite) return ERROR_ACCESS_DENIED;
    rc = sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_close_v2(m_db);
      m_db = nullptr;
      return status_of(rc);
    }
    m_read_only = true;
  }
  sqlite3_busy_timeout(m_db, kBusyTimeoutMs);

  // Read before anything is written: a file that is not a database fails here, untouched. Both in one
  // read transaction, so that another process setting the store up is seen whole or not at all.
  int64_t application_id = 0, tables = 0;
  LONG status = read_identity(&application_id, &tables);
  if (status == ERROR_SUCCESS && application_id == 0 && tables == 0) {
    if (m_read_only) {
      // An empty file that may not be written: an empty hive.
      close();
      m_missing = true;
      m_pid = fork_generation();
      return ERROR_SUCCESS;
    }
    status = initialise();
  } else if (status == ERROR_SUCCESS && application_id != kApplicationId) {
    status = ERROR_BADDB;
  }
  // A store in its current form is checked whole before this process first writes it, and is never
  // written when it is damaged; until then every page a read meets is checked as it is read, so that
  // reading one key does not cost a read of the whole file. Any other store is checked whole before
  // anything (the switch into WAL mode, an upgrade) may write it.
  bool current = false;
  if (status == ERROR_SUCCESS) status = exec("PRAGMA cell_size_check=ON");
  if (status == ERROR_SUCCESS) status = in_current_form(&current);
  if (status == ERROR_SUCCESS) {
    m_unchecked = true;
    if (mode == Mode::kWrite || !current) status = check_file();
  }
  if (status == ERROR_SUCCESS && !m_read_only) {
    // NORMAL is durable against a killed process in WAL mode; only a power loss may lose the last
    // commits, and never leaves a half-written one.
    if (!current) status = use_wal();
    if (status == ERROR_SUCCESS) status = exec("PRAGMA synchronous=NORMAL");
    if (status == ERROR_SUCCESS && m_shared_with_readers) keep_journal_files();
  }
  if (status == ERROR_SUCCESS && !m_read_only && !current) status = keep_ids_unique();
  if (status != ERROR_SUCCESS) {
    close();
    return status;
  }
  if (!current) add_order_index();
  if (mode == Mode::kWrite && m_read_only) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

LONG HiveStore::in_current_form(bool *current) {
  Statement s(m_db,
              "SELECT (SELECT user_version FROM pragma_user_version) >= 2"
              " AND (SELECT journal_mode FROM pragma_journal_mode) = 'wal'"
              " AND EXISTS(SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = 'vals_in_order')");
  int rc = s.step();
  *current = rc == SQLITE_ROW && s.integer(0) != 0;
  return step_status(rc);
}

LONG HiveStore::check_file() {
  // A second connection of this process to a file it has checked and that has not changed since (a
  // transaction's own connection) skips the check.
  struct stat st;
  FileIdentity file_id{};
  if (stat(m_path.c_str(), &st) == 0) {
    file_id = FileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    if (std::find(g_checked.begin(), g_checked.end(), file_id) != g_checked.end()) {
      m_unchecked = false;
      return ERROR_SUCCESS;
    }
  }
  Statement check(m_db, "PRAGMA quick_check");
  int rc = check.step();
  LONG status = step_status(rc);
  if (rc == SQLITE_ROW && check.text(0) != "ok") status = ERROR_BADDB;
  if (status == ERROR_SUCCESS) {
    m_unchecked = false;
    if (file_id.inode) g_checked.push_back(file_id);
  }
  return status;
}

// Switching a store into WAL mode needs it alone for a moment, and SQLite does not wait for that: while
// another process holds it (setting up a new store at the same moment, or writing before its own
// switch), the switch is tried again until the busy time-out.
LONG HiveStore::use_wal() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  int pause = 1;
  for (;;) {
    LONG status = exec("PRAGMA journal_mode=WAL");
    if (status != ERROR_BUSY || std::chrono::steady_clock::now() >= deadline) return status;
    struct timespec t = {0, pause * 1000000L};
    nanosleep(&t, nullptr);
    pause = std::min(pause * 2, 50);
  }
}

// A reader that may write neither the store nor its folder can open a WAL store only while its -wal and
// -shm files exist (it cannot create them). The last writer to close the store therefore keeps them:
// still checkpointed, so the main file holds every write, and the -wal file cut to zero bytes.
void HiveStore::keep_journal_files() {
  int persist = 1;
  sqlite3_file_control(m_db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
  exec("PRAGMA journal_size_limit=1048576");
}

LONG HiveStore::identity(int64_t *application_id, int64_t *tables) {
  LONG status;
  {
    Statement id(m_db, "PRAGMA application_id");
    int rc = id.step();
    status = step_status(rc);
    if (rc == SQLITE_ROW) *application_id = id.integer(0);
  }
  if (status == ERROR_SUCCESS) {
    Statement count(m_db, "SELECT count(*) FROM sqlite_master");
    int rc = count.step();
    status = step_status(rc);
    if (rc == SQLITE_ROW) *tables = count.integer(0);
  }
  return status;
}

LONG HiveStore::read_identity(int64_t *application_id, int64_t *tables) {
  LONG status = exec("BEGIN");
  if (status != ERROR_SUCCESS) return status;
  status = identity(application_id, tables);
  sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
  return status;
}

LONG HiveStore::initialise() {
  LONG status = exec("BEGIN IMMEDIATE");
  if (status != ERROR_SUCCESS) return status;
  // Another process may have set the store up while this one waited for the lock.
  int64_t application_id = 0, tables = 0;
  status = identity(&application_id, &tables);
  if (status == ERROR_SUCCESS && tables != 0 && application_id != kApplicationId) status = ERROR_BADDB;
  if (status == ERROR_SUCCESS && tables == 0) {
    status = exec(
        "PRAGMA application_id = 1330467399;"
        "PRAGMA user_version = 2;"
        "CREATE TABLE keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER, name TEXT NOT NULL COLLATE NOCASE);"
        "CREATE UNIQUE INDEX keys_by_parent ON keys(parent, name);"
        "CREATE TABLE vals(id INTEGER PRIMARY KEY AUTOINCREMENT, key INTEGER NOT NULL,"
        " name TEXT NOT NULL COLLATE NOCASE, type INTEGER NOT NULL, data BLOB NOT NULL);"
        "CREATE UNIQUE INDEX vals_by_key ON vals(key, name);"
        "CREATE INDEX vals_in_order ON vals(key, id);"
        "INSERT INTO keys(id, parent, name) VALUES(1, NULL, '');"
        "INSERT INTO keys(id, parent, name) VALUES(2, 1, 'SOFTWARE');"
        "INSERT INTO keys(id, parent, name) VALUES(3, 2, 'ODBC');");
  }
  return finish_write(status);
}

// A handle holds only its key's id and a walk remembers a value's row, so an id must never come back
// once deleted: a new key with a deleted key's id would take the writes of a handle to the deleted one,
// and a value with a deleted value's row would be skipped or repeated by a walk. Stores made before ids
// were kept unique (version 1) let SQLite give the highest deleted id to the next row; they are rebuilt
// with AUTOINCREMENT, every id kept, when they may be written. A process that may not write the store
// cannot write into a wrong key either.
LONG HiveStore::keep_ids_unique() {
  auto version = [this](int64_t *out) {
    Statement s(m_db, "PRAGMA user_version");
    int rc = s.step();
    if (rc == SQLITE_ROW) *out = s.integer(0);
    return step_status(rc);
  };
  int64_t current = 0;
  LONG status = version(&current);
  if (status != ERROR_SUCCESS || current >= 2) return status;
  status = exec("BEGIN IMMEDIATE");
  if (status != ERROR_SUCCESS) return status;
  // Another process may have rebuilt the store while this one waited for the lock.
  status = version(&current);
  if (status == ERROR_SUCCESS && current < 2) {
    status = exec(
        "CREATE TABLE keys_unique(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER,"
        " name TEXT NOT NULL COLLATE NOCASE);"
        "INSERT INTO keys_unique(id, parent, name) SELECT id, parent, name FROM keys ORDER BY id;"
        "DROP TABLE keys;"
        "ALTER TABLE keys_unique RENAME TO keys;"
        "CREATE UNIQUE INDEX keys_by_parent ON keys(parent, name);"
        "CREATE TABLE vals_unique(id INTEGER PRIMARY KEY AUTOINCREMENT, key INTEGER NOT NULL,"
        " name TEXT NOT NULL COLLATE NOCASE, type INTEGER NOT NULL, data BLOB NOT NULL);"
        "INSERT INTO vals_unique(id, key, name, type, data) SELECT id, key, name, type, data FROM vals ORDER BY id;"
        "DROP TABLE vals;"
        "ALTER TABLE vals_unique RENAME TO vals;"
        "CREATE UNIQUE INDEX vals_by_key ON vals(key, name);"
        "CREATE INDEX vals_in_order ON vals(key, id);"
        "PRAGMA user_version = 2;");
  }
  return finish_write(status);
}

// Stores made before values were walked by row have no index in that order: it is added when the store
// may be written. Without it every call still gives the same results, only a walk costs more.
void HiveStore::add_order_index() {
  bool present = false;
  {
    Statement s(m_db, "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = 'vals_in_order'");
    present = s.step() == SQLITE_ROW;
  }
  if (present || m_read_only) return;
  if (exec("BEGIN IMMEDIATE") != ERROR_SUCCESS) return;
  finish_write(exec("CREATE INDEX IF NOT EXISTS vals_in_order ON vals(key, id)"));
}

LONG HiveStore::begin_write(Write kind) {
  LONG status = open(Mode::kWrite);
  if (status != ERROR_SUCCESS) return status;
  if (m_txn == Txn::kOpen && kind == Write::kOneStatement) return ERROR_SUCCESS;
  int which = m_txn == Txn::kOpen ? kSavepoint : kBeginImmediate;
  Statement begin(m_db, slot(which), which);
  return step_status(begin.step());
}

LONG HiveStore::finish_write(LONG status, Write kind) {
  if (m_txn == Txn::kOpen && kind == Write::kOneStatement) {
    // Some errors (a full disk, an I/O error) end the whole SQLite transaction: nothing of it is left to
    // commit.
    if (status != ERROR_SUCCESS && sqlite3_get_autocommit(m_db)) m_txn_failure = status;
    return status;
  }
  if (m_txn == Txn::kOpen) {
    if (status == ERROR_SUCCESS) {
      Statement release(m_db, slot(kRelease), kRelease);
      status = step_status(release.step());
    }
    if (status != ERROR_SUCCESS) {
      {
        Statement undo(m_db, slot(kRollbackTo), kRollbackTo);
        undo.step();
      }
      Statement release(m_db, slot(kRelease), kRelease);
      release.step();
      // Some errors (a full disk, an I/O error) end the whole SQLite transaction: nothing of it is left
      // to commit.
      if (sqlite3_get_autocommit(m_db)) m_txn_failure = status;
    }
    return status;
  }
  if (status == ERROR_SUCCESS) {
    {
      Statement commit(m_db, slot(kCommit), kCommit);
      status = step_status(commit.step());
    }
    if (status == ERROR_SUCCESS) return status;
  }
  Statement rollback(m_db, slot(kRollback), kRollback);
  rollback.step();
  return status;
}

LONG HiveStore::writable() { return open(Mode::kWrite); }

LONG HiveStore::find_child(KeyId parent, const std::string &name, KeyId *id) {
  Statement s(m_db, slot(kFindChild), kFindChild);
  s.bind(1, parent).bind(2, name);
  int rc = s.step();
  if (rc == SQLITE_ROW) {
    *id = s.integer(0);
    return ERROR_SUCCESS;
  }
  return rc == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : status_of(rc);
}

LONG HiveStore::absent_or_deleted(KeyId id, LONG absent) {
  LONG status = exists(id);
  return status == ERROR_SUCCESS ? absent : status;
}

LONG HiveStore::find(KeyId parent, const std::vector<std::string> &names, KeyId *id) {
  LONG status = open(Mode::kRead);
  if (status != ERROR_SUCCESS) return status;
  if (!m_db) {
    if (parent != kRootKey) return ERROR_KEY_DELETED;
    if (!names.empty()) return ERROR_FILE_NOT_FOUND;
    *id = kRootKey;
    return ERROR_SUCCESS;
  }
  if (names.empty()) {
    status = exists(parent);
    if (status == ERROR_SUCCESS) *id = parent;
    return status;
  }
  // A key with a child is never deleted, so finding the first level shows that parent is there; only
  // a miss needs the second look that tells a missing name from a deleted parent.
  KeyId at = parent;
  for (size_t i = 0; i < names.size(); ++i) {
    status = find_child(at, names[i], &at);
    if (status == ERROR_FILE_NOT_FOUND && i == 0) return absent_or_deleted(parent, ERROR_FILE_NOT_FOUND);
    if (status != ERROR_SUCCESS) return status;
  }
  *id = at;
  return ERROR_SUCCESS;
}

LONG HiveStore::create(KeyId parent, const std::vector<std::string> &names, KeyId *id, bool *created) {
  // One level is a look-up and at most one insert, which SQLite undoes by itself when it fails: inside
  // a transaction it needs no savepoint of its own.
  const Write kind = names.size() == 1 ? Write::kOneStatement : Write::kSteps;
  LONG status = begin_write(kind);
  if (status != ERROR_SUCCESS) return status;
  KeyId at = parent;
  status = create_path(parent, names, &at, created);
  status = finish_write(status, kind);
  if (status == ERROR_SUCCESS) *id = at;
  return status;
}

LONG HiveStore::create_path(KeyId parent, const std::vector<std::string> &names, KeyId *id, bool *created) {
  LONG status = names.empty() ? exists(parent) : ERROR_SUCCESS;
  KeyId at = parent;
  *created = false;
  // A child found shows that its parent is there; an insert asks for the parent's row itself.
  for (size_t i = 0; status == ERROR_SUCCESS && i < names.size(); ++i) {
    status = find_child(at, names[i], &at);
    if (status == ERROR_FILE_NOT_FOUND) {
      Statement insert(m_db, slot(kInsertKey), kInsertKey);
      insert.bind(1, at).bind(2, names[i]);
      status = step_status(insert.step());
      if (status == ERROR_SUCCESS && sqlite3_changes(m_db) == 0) status = ERROR_KEY_DELETED;
      at = sqlite3_last_insert_rowid(m_db);
      *created = true;
    } else {
      *created = false;
    }
  }
  *id = at;
  return status;
}

LONG HiveStore::write_tree(KeyId parent, const std::vector<std::string> &names, const OmraRegistryTree &tree) {
  LONG status = begin_write();
  if (status != ERROR_SUCCESS) return status;
  KeyId id = 0;
  bool created = false;
  status = create_path(parent, names, &id, &created);
  // Every key below the first is one this write created or found: none can be gone.
  std::vector<TreeLevelKey> level{{id, &tree}}, below;
  while (status == ERROR_SUCCESS && !level.empty()) {
    status = write_values(level);
    below.clear();
    if (status == ERROR_SUCCESS) status = write_subkeys(level, &below);
    level.swap(below);
  }
  return finish_write(status);
}

LONG HiveStore::write_values(const std::vector<TreeLevelKey> &keys) {
  struct Row {
    KeyId key;
    const OmraRegistryTree::Value *value;
  };
  std::vector<Row> rows;
  for (const TreeLevelKey &k : keys) {
    for (const OmraRegistryTree::Value &v : k.tree->values) rows.push_back({k.id, &v});
  }
  for (size_t first = 0; first < rows.size();) {
    const int n = static_cast<int>(std::min<size_t>(kRowsPerStatement, rows.size() - first));
    Statement insert(m_db, slot(rows_slot(true, n)), rows_sql(true, n));
    for (int i = 0; i < n; ++i) {
      const Row &row = rows[first + static_cast<size_t>(i)];
      insert.bind(4 * i + 1, row.key).bind(4 * i + 2, row.value->name);
      insert.bind(4 * i + 3, static_cast<int64_t>(row.value->type)).bind_blob(4 * i + 4, row.value->data);
    }
    LONG status = step_status(insert.step());
    if (status != ERROR_SUCCESS) return status;
    first += static_cast<size_t>(n);
  }
  return ERROR_SUCCESS;
}

LONG HiveStore::write_subkeys(const std::vector<TreeLevelKey> &keys, std::vector<TreeLevelKey> *below) {
  std::vector<TreeLevelKey> rows;  // each subkey with its parent's id
  for (const TreeLevelKey &k : keys) {
    for (const OmraRegistryTree &sub : k.tree->subkeys) rows.push_back({k.id, &sub});
  }
  struct Made {
    KeyId id, parent;
    std::string name;
  };
  std::vector<Made> made;
  for (size_t first = 0; first < rows.size();) {
    const int n = static_cast<int>(std::min<size_t>(kRowsPerStatement, rows.size() - first));
    Statement insert(m_db, slot(rows_slot(false, n)), rows_sql(false, n));
    for (int i = 0; i < n; ++i) {
      const TreeLevelKey &row = rows[first + static_cast<size_t>(i)];
      insert.bind(2 * i + 1, row.id).bind(2 * i + 2, row.tree->name);
    }
    // The ids come back in no promised order: each subkey finds its own by parent and name.
    made.clear();
    int rc;
    while ((rc = insert.step()) == SQLITE_ROW) made.push_back({insert.integer(0), insert.integer(1), insert.text(2)});
    if (rc != SQLITE_DONE) return status_of(rc);
    for (int i = 0; i < n; ++i) {
      const TreeLevelKey &row = rows[first + static_cast<size_t>(i)];
      auto key = std::find_if(made.begin(), made.end(), [&](const Made &m) {
        return m.parent == row.id && same_stored_name(m.name, row.tree->name);
      });
      if (key == made.end()) return status_of(SQLITE_CORRUPT);
      below->push_back({key->id, row.tree});
    }
    first += static_cast<size_t>(n);
  }
  return ERROR_SUCCESS;
}

LONG HiveStore::exists(KeyId id) { return key_name(id, nullptr); }

LONG HiveStore::key_name(KeyId id, std::string *name) {
  if (name) name->clear();
  LONG status = open(Mode::kRead);
  if (status != ERROR_SUCCESS) return status;
  if (!m_db) return id == kRootKey ? ERROR_SUCCESS : ERROR_KEY_DELETED;
  Statement s(m_db, slot(kKeyName), kKeyName);
  s.bind(1, id);
  int rc = s.step();
  if (rc == SQLITE_ROW && name) *name = s.text(0);
  return rc == SQLITE_ROW ? ERROR_SUCCESS : rc == SQLITE_DONE ? ERROR_KEY_DELETED : status_of(rc);
}

LONG HiveStore::data_version(int64_t *version) {
  Statement s(m_db, slot(kDataVersion), kDataVersion);
  int rc = s.step();
  if (rc == SQLITE_ROW) *version = s.integer(0);
  return step_status(rc);
}

LONG HiveStore::read_tree(KeyId id, std::shared_ptr<std::vector<TreeKey>> *keys, bool *kept) {
  keys->reset();
  *kept = false;
  LONG status = open(Mode::kRead);
  if (status != ERROR_SUCCESS) return status;
  if (!m_db) {
    if (id != kRootKey) return ERROR_KEY_DELETED;
    // No file yet: an empty hive.
    *keys = std::make_shared<std::vector<TreeKey>>(1, TreeKey{id, 0, std::string(), {}});
    return ERROR_SUCCESS;
  }
  // Outside a transaction the walk is a read transaction of its own, so that it sees one moment.
  bool own = m_txn == Txn::kNone && sqlite3_get_autocommit(m_db);
  if (own) {
    Statement begin(m_db, slot(kBegin), kBegin);
    status = step_status(begin.step());
    if (status != ERROR_SUCCESS) return status;
  }
  // The version is read inside the read transaction, so it is the version of what the walk sees.
  int64_t version = 0;
  const int64_t changes = sqlite3_total_changes64(m_db);
  status = data_version(&version);
  const bool unchanged = status == ERROR_SUCCESS && m_tree_cache.id == id && m_tree_cache.data_version == version &&
                         m_tree_cache.changes == changes;
  if (unchanged && m_tree_cache.keys) {
    *keys = m_tree_cache.keys;
    *kept = true;
  } else if (status == ERROR_SUCCESS) {
    auto read = std::make_shared<std::vector<TreeKey>>();
    status = read_tree_rows(id, read.get());
    if (status == ERROR_SUCCESS) {
      *keys = read;
      // A tree is kept once it is read a second time unchanged, so that one read alone costs no copy.
      // Reads inside a write transaction are not kept (a read transaction also becomes one with its
      // first write): they may hold its writes, which a rollback undoes without moving either count. A
      // tree kept before a write goes stale by the write's own count, whether it is kept or undone.
      if (sqlite3_txn_state(m_db, "main") == SQLITE_TXN_WRITE) {
        m_tree_cache = TreeCache();
      } else {
        m_tree_cache = TreeCache{id, version, changes, unchanged ? read : nullptr};
        *kept = unchanged;
      }
    }
  }
  if (own) {
    Statement commit(m_db, slot(kCommit), kCommit);
    commit.step();
  }
  return status;
}

// The rows of read_tree, inside the read transaction it opened.
LONG HiveStore::read_tree_rows(KeyId id, std::vector<TreeKey> *keys) {
  std::string name;
  LONG status = key_name(id, &name);
  if (status != ERROR_SUCCESS) return status;
  keys->push_back(TreeKey{id, 0, name, {}});
  int rc = SQLITE_DONE;
  std::vector<bool> has_subkeys{true};
  // Appends the values of a statement's rows (key, name, type, data) to the keys from first on, whose
  // order the rows follow.
  auto take_values = [&](Statement &values, size_t first) {
    size_t owner = first;
    while ((rc = values.step()) == SQLITE_ROW) {
      KeyId of = values.integer(0);
      while (owner < keys->size() && (*keys)[owner].id != of) ++owner;
      if (owner == keys->size()) {
        rc = SQLITE_CORRUPT;  // a value of a key that is not one of them
        return;
      }
      (*keys)[owner].values.push_back(StoredValue{values.text(1), static_cast<DWORD>(values.integer(2)), values.blob(3)});
    }
  };
  // Appends the keys of a statement's rows (id, parent, name, whether it has subkeys).
  auto take_keys = [&](Statement &children) {
    while ((rc = children.step()) == SQLITE_ROW) {
      keys->push_back(TreeKey{children.integer(0), children.integer(1), children.text(2), {}});
      has_subkeys.push_back(children.integer(3) != 0);
    }
  };
  {
    Statement values(m_db, slot(kValuesOf), kValuesOf);
    values.bind(1, id);
    take_values(values, 0);
  }
  // A level at a time: its keys (each parent's subkeys together, in name order, parents in the order of
  // the level above), then their values.
  size_t level = 0;  // where the deepest level read so far begins
  int depth = 0;
  while (rc == SQLITE_DONE && depth < kTreeLevels) {
    ++depth;
    const size_t first = keys->size();
    {
      Statement children(m_db, slot(level_slot(depth, false)), level_sql(depth, false));
      children.bind(1, id);
      take_keys(children);
    }
    if (rc != SQLITE_DONE || first == keys->size()) break;
    level = first;
    Statement values(m_db, slot(level_slot(depth, true)), level_sql(depth, true));
    values.bind(1, id);
    take_values(values, first);
  }
  // Deeper keys, below the last level read: each key's subkeys and their values.
  for (size_t at = level; depth == kTreeLevels && at < keys->size() && rc == SQLITE_DONE; ++at) {
    if (at == 0 || !has_subkeys[at]) continue;
    const size_t first = keys->size();
    {
      Statement children(m_db, slot(kSubkeysOf), kSubkeysOf);
      children.bind(1, (*keys)[at].id);
      take_keys(children);
    }
    if (rc != SQLITE_DONE || first == keys->size()) continue;
    Statement values(m_db, slot(kValuesBelow), kValuesBelow);
    values.bind(1, (*keys)[at].id);
    take_values(values, first);
  }
  return rc == SQLITE_DONE ? ERROR_SUCCESS : status_of(rc);
}

LONG HiveStore::subkey_at(KeyId id, DWORD index, std::string *name, Cursor *cursor) {
  LONG status = open(Mode::kRead);
  if (status != ERROR_SUCCESS) return status;
  if (!m_db) return absent_or_deleted(id, ERROR_NO_MORE_ITEMS);
  int which = walk_statement(*cursor, id, index, kSubkeyFrom, kSubkeyAfter, kSubkeyAt);
  // The statement refers to the bound name until it is reset, so the name outlives it.
  const std::string from = index == 0 ? std::string() : cursor->name;
  Statement s(m_db, slot(which), which);
  s.bind(1, id);
  if (which == kSubkeyAt) {
    s.bind(2, static_cast<int64_t>(index));
  } else {
    s.bind(2, from);
  }
  int rc = s.step();
  if (rc == SQLITE_ROW) {
    *name = s.text(0);
    *cursor = Cursor{id, index, 0, *name};
    return ERROR_SUCCESS;
  }
  return rc == SQLITE_DONE ? absent_or_deleted(id, ERROR_NO_MORE_ITEMS) : status_of(rc);
}

LONG HiveStore::subkey_names(KeyId id, std::vector<std::string> *names) {
  names->clear();
  LONG status = exists(id);
  if (status != ERROR_SUCCESS || !m_db) return status;
  Statement s(m_db, slot(kSubkeyNames), kSubkeyNames);
  s.bind(1, id);
  int rc;
  while ((rc = s.step()) == SQLITE_ROW) names->push_back(s.text(0));
  return step_status(rc);
}

LONG HiveStore::value_at(KeyId id, DWORD index, StoredValue *value, Cursor *cursor) {
  LONG status = open(Mode::kRead);
  if (status != ERROR_SUCCESS) return status;
  if (!m_db) return absent_or_deleted(id, ERROR_NO_MORE_ITEMS);
  int which = walk_statement(*cursor, id, index, kValueFrom, kValueAfter, kValueAt);
  Statement s(m_db, slot(which), which);
  s.bind(1, id);
  if (which == kValueAt) {
    s.bind(2, static_cast<int64_t>(index));
  } else {
    s.bind(2, index == 0 ? std::numeric_limits<int64_t>::min() : cursor->row);
  }
  int64_t row = 0;
  status = read_value(s, value, ERROR_NO_MORE_ITEMS, &row);
  if (status == ERROR_SUCCESS) *cursor = Cursor{id, index, row, std::string()};
  return status == ERROR_NO_MORE_ITEMS ? absent_or_deleted(id, status) : status;
}

LONG HiveStore::query(KeyId id, const std::string &name, StoredValue *value) {
  LONG status = open(Mode::kRead);
  if (status != ERROR_SUCCESS) return status;
  if (!m_db) return absent_or_deleted(id, ERROR_FILE_NOT_FOUND);
  // A value row is deleted with its key, so finding one shows that the key is there.
  Statement s(m_db, slot(kQueryValue), kQueryValue);
  s.bind(1, id).bind(2, name);
  status = read_value(s, value, ERROR_FILE_NOT_FOUND);
  return status == ERROR_FILE_NOT_FOUND ? absent_or_deleted(id, status) : status;
}

LONG HiveStore::set(KeyId id, const std::string &name, DWORD type, const std::string &data) {
  LONG status = begin_write(Write::kOneStatement);
  if (status != ERROR_SUCCESS) return status;
  {
    Statement s(m_db, slot(kSetValue), kSetValue);
    s.bind(1, id).bind(2, name).bind(3, static_cast<int64_t>(type)).bind_blob(4, data);
    status = step_status(s.step());
  }
  if (status == ERROR_SUCCESS && sqlite3_changes(m_db) == 0) status = ERROR_KEY_DELETED;
  return finish_write(status, Write::kOneStatement);
}

LONG HiveStore::remove_key(KeyId parent, const std::string &name) {
  LONG status = begin_write();
  if (status != ERROR_SUCCESS) return status;
  KeyId id = 0;
  status = exists(parent);
  if (status == ERROR_SUCCESS) status = find_child(parent, name, &id);
  if (status == ERROR_SUCCESS) {
    Statement children(m_db, slot(kHasChildren), kHasChildren);
    children.bind(1, id);
    int rc = children.step();
    status = rc == SQLITE_ROW ? ERROR_ACCESS_DENIED : step_status(rc);
  }
  if (status == ERROR_SUCCESS) {
    Statement values(m_db, slot(kDeleteValues), kDeleteValues);
    values.bind(1, id);
    status = step_status(values.step());
  }
  if (status == ERROR_SUCCESS) {
    Statement key(m_db, slot(kDeleteKey), kDeleteKey);
    key.bind(1, id);
    status = step_status(key.step());
  }
  return finish_write(status);
}

LONG HiveStore::remove_value(KeyId id, const std::string &name) {
  LONG status = begin_write(Write::kOneStatement);
  if (status != ERROR_SUCCESS) return status;
  status = exists(id);
  if (status == ERROR_SUCCESS) {
    Statement s(m_db, slot(kDeleteValue), kDeleteValue);
    s.bind(1, id).bind(2, name);
    status = step_status(s.step());
    if (status == ERROR_SUCCESS && sqlite3_changes(m_db) == 0) status = ERROR_FILE_NOT_FOUND;
  }
  return finish_write(status, Write::kOneStatement);
}

}  // namespace omra::registry_detail
