// Transactions: a rolled-back or abandoned transaction leaves every key and value as it was, a
// transaction reads its own writes and one snapshot of everyone else's, and across processes a reader
// never sees half of a writer's transaction, a killed writer leaves all or nothing, and writers that
// read, change and write lose nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "omraplatform/registry.h"
#include "registry_support.h"
#include "registry_test_util.h"
#include "test_support.h"

using omra::test::KeyHandle;
using omra::test::query;
using omra::test::set_string;
using omra::test::subkeys;
using omra::test::value_names;

namespace {

// A transaction handle closed (and so rolled back when not committed) at the end of the scope.
class Txn {
 public:
  // options goes straight to CreateTransaction, and every Txn in this file uses the default of 0.
  // When creation fails, the handle is INVALID_HANDLE_VALUE: get() hands that value on and the
  // destructor skips the close.
  explicit Txn(DWORD options = 0) : m_handle(CreateTransaction(nullptr, nullptr, options, 0, 0, 0, nullptr)) {}
  ~Txn() {
    if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
  }
  Txn(const Txn &) = delete;
  Txn &operator=(const Txn &) = delete;
  HANDLE get() const { return m_handle; }

 private:
  HANDLE m_handle;
};

// Opens path below HKEY_CURRENT_USER inside txn, so reads and writes through *key belong to that
// transaction. Callers that only read pass KEY_READ.
LONG open(HANDLE txn, const char *path, HKEY *key, REGSAM access = KEY_ALL_ACCESS) {
  return RegOpenKeyTransactedA(HKEY_CURRENT_USER, path, 0, access, key, txn, nullptr);
}

LONG create(HANDLE txn, const char *path, HKEY *key) {
  return RegCreateKeyTransactedA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key, nullptr, txn,
                                 nullptr);
}

// Works outside any transaction, so its writes reach the store at once, as the snapshot test
// relies on.
LONG create(const char *path, HKEY *key) {
  return RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key, nullptr);
}

// Every key and value below path, one line each, as the registry lists them (read outside any transaction).
std::string dump(const std::string &path) {
  // A missing key gives "", so a deleted scene would also compare unequal to a non-empty earlier
  // dump.
  KeyHandle key;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.out()) != ERROR_SUCCESS) return "";
  std::string text = "[" + path + "]\n";
  // Values come before subkeys, in enumeration order. REG_SZ data keeps the NUL that set_string
  // wrote, because query returns all size bytes.
  for (const std::string &name : value_names(key)) text += name + "=" + query(key, name.c_str()) + "\n";
  // Each header carries the full path, e.g. "[SOFTWARE\\Scene\\Conn\\Vars]", because the recursion
  // joins the child's name to path.
  for (const std::string &child : subkeys(key)) text += dump(path + "\\" + child);
  return text;
}

// The scene: Conn with three values and two subkeys, one of them with a value.
void set_scene() {
  // Uses the non-transacted create, so the scene is in the store before any transaction starts.
  // RegCreateKeyEx also opens keys that already exist.
  KeyHandle conn, vars, other;
  ASSERT_EQ(create("SOFTWARE\\Scene\\Conn", conn.out()), ERROR_SUCCESS);
  ASSERT_EQ(set_string(conn, "server", "alpha"), ERROR_SUCCESS);
  ASSERT_EQ(set_string(conn, "port", "#1"), ERROR_SUCCESS);
  ASSERT_EQ(set_string(conn, "user", "ann"), ERROR_SUCCESS);
  ASSERT_EQ(create("SOFTWARE\\Scene\\Conn\\Vars", vars.out()), ERROR_SUCCESS);
  ASSERT_EQ(set_string(vars, "Value", "v1"), ERROR_SUCCESS);
  ASSERT_EQ(create("SOFTWARE\\Scene\\Other", other.out()), ERROR_SUCCESS);
}

// Changes of every kind under the transaction, each checked through the transaction's own keys.
void change_everything(HANDLE txn) {
  KeyHandle conn, fresh, vars;
  ASSERT_EQ(open(txn, "SOFTWARE\\Scene\\Conn", conn.out()), ERROR_SUCCESS);
  ASSERT_EQ(set_string(conn, "server", "beta"), ERROR_SUCCESS);
  ASSERT_EQ(set_string(conn, "added", "new"), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteValue(conn, "user"), ERROR_SUCCESS);
  // Vars has a value but no subkeys, so the plain RegDeleteKey can remove it.
  ASSERT_EQ(RegDeleteKey(conn, "Vars"), ERROR_SUCCESS);
  ASSERT_EQ(RegCreateKeyEx(conn, "Fresh", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, fresh.out(), nullptr), ERROR_SUCCESS);
  // A call that fails leaves the rest of the transaction alone.
  ASSERT_EQ(RegDeleteKeyTransactedA(HKEY_CURRENT_USER, "SOFTWARE\\Scene\\Conn", 0, 0, txn, nullptr), ERROR_ACCESS_DENIED);
  // Fresh stays writable after the refused delete of Conn, which still holds the subkey Fresh at
  // that point.
  ASSERT_EQ(set_string(fresh, "x", "1"), ERROR_SUCCESS);
  // Other has no subkeys, so deleting it through the transaction succeeds.
  ASSERT_EQ(RegDeleteKeyTransactedA(HKEY_CURRENT_USER, "SOFTWARE\\Scene\\Other", 0, 0, txn, nullptr), ERROR_SUCCESS);

  // Its own reads see all of it.
  EXPECT_EQ(query(conn, "server"), std::string("beta", 5));
  // server keeps its place though rewritten, user drops out of the middle and added goes to the
  // end.
  EXPECT_EQ(value_names(conn), (std::vector<std::string>{"server", "port", "added"}));
  EXPECT_EQ(subkeys(conn), (std::vector<std::string>{"Fresh"}));
  KeyHandle scene;
  ASSERT_EQ(open(txn, "SOFTWARE\\Scene", scene.out(), KEY_READ), ERROR_SUCCESS);
  EXPECT_EQ(subkeys(scene), (std::vector<std::string>{"Conn"}));
  // Vars was deleted in this transaction, so opening it through the same transaction no longer
  // finds it.
  EXPECT_EQ(open(txn, "SOFTWARE\\Scene\\Conn\\Vars", vars.out()), ERROR_FILE_NOT_FOUND);
}

}  // namespace

// How a transaction ends, and what everyone else sees before and after.
TEST(RegistryTransactions, ChangesAreSeenByOthersOnlyAfterCommitAndNeverAfterRollback) {
  enum class End { kCommit, kRollback, kCloseWithoutCommit };
  for (End end : {End::kRollback, End::kCloseWithoutCommit, End::kCommit}) {
    // The trace shows the enum's int: 0 for commit, 1 for rollback, 2 for close without commit.
    SCOPED_TRACE(static_cast<int>(end));
    set_scene();
    const std::string before = dump("SOFTWARE\\Scene");
    ASSERT_NE(before.find("server=alpha"), std::string::npos) << before;
    // A raw handle instead of Txn, so that the test closes it itself and checks CloseHandle's
    // result. In the close-without-commit round, that close is what ends the transaction before
    // the dump after it.
    HANDLE txn = CreateTransaction(nullptr, nullptr, 0, 0, 0, 0, nullptr);
    ASSERT_NE(txn, INVALID_HANDLE_VALUE);
    change_everything(txn);
    // Outside readers still see the scene exactly as before, with every change pending.
    EXPECT_EQ(dump("SOFTWARE\\Scene"), before) << "seen before the end";
    switch (end) {
      case End::kCommit:
        EXPECT_TRUE(CommitTransaction(txn));
        break;
      case End::kRollback:
        EXPECT_TRUE(RollbackTransaction(txn));
        break;
      case End::kCloseWithoutCommit:
        break;
    }
    EXPECT_TRUE(CloseHandle(txn));
    std::string after = dump("SOFTWARE\\Scene");
    if (end == End::kCommit) {
      // Other and Vars are gone and user was deleted. Each string value ends in the NUL that
      // set_string stored, hence the std::string(1, '\0') pieces.
      EXPECT_EQ(after,
                "[SOFTWARE\\Scene]\n[SOFTWARE\\Scene\\Conn]\nserver=beta" + std::string(1, '\0') + "\nport=#1" +
                    std::string(1, '\0') + "\nadded=new" + std::string(1, '\0') +
                    "\n[SOFTWARE\\Scene\\Conn\\Fresh]\nx=1" + std::string(1, '\0') + "\n");
    } else {
      EXPECT_EQ(after, before);
    }
    // Clears the scene so the next round's set_scene starts from nothing below SOFTWARE\\Scene.
    omra::test::delete_tree(HKEY_CURRENT_USER, "SOFTWARE\\Scene");
  }
}

TEST(RegistryTransactions, AReaderSeesOneSnapshotWhateverIsWrittenMeanwhile) {
  KeyHandle writer;
  ASSERT_EQ(create("SOFTWARE\\Snapshot", writer.out()), ERROR_SUCCESS);
  ASSERT_EQ(set_string(writer, "v", "first"), ERROR_SUCCESS);
  Txn txn;
  KeyHandle reader;
  ASSERT_EQ(open(txn.get(), "SOFTWARE\\Snapshot", reader.out(), KEY_READ), ERROR_SUCCESS);
  // Length 6 includes the stored NUL.
  EXPECT_EQ(query(reader, "v"), std::string("first", 6));
  // Written and committed outside the transaction (its own connection) while the reader is open.
  ASSERT_EQ(set_string(writer, "v", "second"), ERROR_SUCCESS);
  ASSERT_EQ(set_string(writer, "w", "new"), ERROR_SUCCESS);
  // The outside write of "second" has already reached the store, yet the transaction's read still
  // gives its first snapshot.
  EXPECT_EQ(query(reader, "v"), std::string("first", 6));
  EXPECT_EQ(value_names(reader), (std::vector<std::string>{"v"}));
  ASSERT_TRUE(CommitTransaction(txn.get()));
  // A transaction begun after the commit takes a new snapshot, which holds "second".
  Txn later;
  KeyHandle fresh;
  ASSERT_EQ(open(later.get(), "SOFTWARE\\Snapshot", fresh.out(), KEY_READ), ERROR_SUCCESS);
  EXPECT_EQ(query(fresh, "v"), std::string("second", 7));
}

TEST(RegistryTransactions, HandlesOfAnEndedOrUnknownTransactionAreRefused) {
  HANDLE txn = CreateTransaction(nullptr, nullptr, 0, 0, 0, 0, nullptr);
  KeyHandle key;
  ASSERT_EQ(create(txn, "SOFTWARE\\Ended", key.out()), ERROR_SUCCESS);
  ASSERT_TRUE(CommitTransaction(txn));
  // A key opened in a transaction refuses writes and reads once that transaction has ended.
  EXPECT_EQ(set_string(key, "v", "x"), ERROR_TRANSACTION_NOT_ACTIVE);
  EXPECT_EQ(query(key, "v"), "<error " + std::to_string(ERROR_TRANSACTION_NOT_ACTIVE) + ">");
  KeyHandle child;
  // The ended transaction's handle cannot open new keys either.
  EXPECT_EQ(open(txn, "SOFTWARE", child.out()), ERROR_TRANSACTION_NOT_ACTIVE);
  // Committing twice fails with ERROR_TRANSACTION_ALREADY_COMMITTED, and a rollback after the
  // commit fails too. Closing the handle still succeeds.
  EXPECT_FALSE(CommitTransaction(txn));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TRANSACTION_ALREADY_COMMITTED));
  EXPECT_FALSE(RollbackTransaction(txn));
  EXPECT_TRUE(CloseHandle(txn));
  EXPECT_TRUE(omra::test::key_exists(HKEY_CURRENT_USER, "SOFTWARE\\Ended"));  // committed before

  EXPECT_EQ(open(txn, "SOFTWARE", child.out()), ERROR_INVALID_HANDLE);  // closed
  // The handle is already closed, so a second close fails with ERROR_INVALID_HANDLE, as do calls
  // on nullptr.
  EXPECT_FALSE(CloseHandle(txn));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(CloseHandle(nullptr));
  EXPECT_FALSE(CommitTransaction(nullptr));
}

// The unixODBC files cannot join: writes below the ODBC mounts wait for the commit, and a rollback drops them.
TEST(RegistryTransactions, DataSourceFilesAreWrittenAfterTheCommitOnly) {
  // The unixODBC data source file, read back as plain text in each round.
  const std::string file = std::getenv("ODBCINI");
  // Rollback runs first, so at the check in the commit round the file has no "Pending Source" left
  // over.
  for (bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "commit" : "rollback");
    Txn txn;
    KeyHandle dsn, conn;
    ASSERT_EQ(create(txn.get(), "SOFTWARE\\ODBC\\ODBC.INI\\Pending Source", dsn.out()), ERROR_SUCCESS);
    ASSERT_EQ(set_string(dsn, "Driver", "Zentrix"), ERROR_SUCCESS);
    // A key outside the ODBC mounts in the same transaction must end the same way as the file
    // write.
    ASSERT_EQ(create(txn.get(), "SOFTWARE\\OMRA\\Pending", conn.out()), ERROR_SUCCESS);
    EXPECT_EQ(omra::test::read_file(file).find("Pending Source"), std::string::npos);
    if (commit) {
      ASSERT_TRUE(CommitTransaction(txn.get()));
    } else {
      ASSERT_TRUE(RollbackTransaction(txn.get()));
    }
    std::string text = omra::test::read_file(file);
    EXPECT_EQ(text.find("[Pending Source]") != std::string::npos, commit) << text;
    EXPECT_EQ(text.find("Driver=Zentrix") != std::string::npos, commit) << text;
    EXPECT_EQ(omra::test::key_exists(HKEY_CURRENT_USER, "SOFTWARE\\OMRA\\Pending"), commit);
  }
}

namespace {

// Runs the worker binary with the mode and the count as a decimal string; the child's stdout comes
// back through *output.
pid_t start_worker(const char *mode, long count, FILE **output) {
  std::string count_text = std::to_string(count);
  char *argv[] = {const_cast<char *>(REGISTRY_TXN_WORKER), const_cast<char *>(mode), count_text.data(), nullptr};
  return omra::test::spawn_with_output(argv, output);
}

// Reads until end of file, which comes when the child's write end closes. Draining before waitpid
// keeps a child from blocking on a full pipe. Lines longer than 255 bytes arrive in pieces but
// join up the same. The stream is closed here.
std::string read_all(FILE *in) {
  std::string text;
  char line[256];
  while (std::fgets(line, sizeof line, in)) text += line;
  std::fclose(in);
  return text;
}

// Returns -1 when waitpid fails. exited_ok accepts only a normal exit with code 0.
int wait_for(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return status;
}

bool exited_ok(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

}  // namespace

TEST(RegistryTransactionProcesses, AReaderBesideAFlippingWriterSeesOnlyWholeStates) {
  FILE *writer_out = nullptr, *reader_out = nullptr;
  pid_t first = start_worker("flip", 1, &writer_out);  // the key in its first state
  ASSERT_GT(first, 0);
  read_all(writer_out);
  ASSERT_TRUE(exited_ok(wait_for(first)));
  // Writer and reader run at the same time, each for 400 rounds.
  pid_t writer = start_worker("flip", 400, &writer_out);
  pid_t reader = start_worker("read", 400, &reader_out);
  ASSERT_GT(writer, 0);
  ASSERT_GT(reader, 0);
  std::string read = read_all(reader_out);
  read_all(writer_out);
  int reader_status = wait_for(reader), writer_status = wait_for(writer);
  EXPECT_TRUE(exited_ok(writer_status)) << writer_status;
  EXPECT_TRUE(exited_ok(reader_status)) << read;
  // atol takes the leading number of the reader's output, which must equal the 400 rounds asked of
  // it.
  EXPECT_EQ(std::atol(read.c_str()), 400) << read;
}

TEST(RegistryTransactionProcesses, AnImportKilledAtAnyMomentLeavesAllOrNone) {
  constexpr long kCount = 1000;
  // One import undisturbed, to learn how long it takes; then kills spread over that time.
  FILE *out = nullptr;
  auto started = std::chrono::steady_clock::now();
  pid_t whole = start_worker("import", kCount, &out);
  ASSERT_GT(whole, 0);
  // An undisturbed import prints exactly these two lines.
  EXPECT_EQ(read_all(out), "writing\ncommitted\n");
  ASSERT_TRUE(exited_ok(wait_for(whole)));
  // The measured time includes spawning and waiting for the worker.
  auto duration = std::chrono::steady_clock::now() - started;
  // The timing run's import is removed so the first trial starts with no SOFTWARE\\Import.
  omra::test::delete_tree(HKEY_CURRENT_USER, "SOFTWARE\\Import");

  constexpr int kTrials = 8;
  int none = 0, all = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE(trial);
    pid_t worker = start_worker("import", kCount, &out);
    ASSERT_GT(worker, 0);
    char line[64];
    ASSERT_TRUE(std::fgets(line, sizeof line, out));  // "writing"
    // The sleep is duration × trial / 4. Trial 0 kills at once, trial 4 after about one whole
    // import, and trial 7 after 1.75 imports.
    std::this_thread::sleep_for(duration * trial / (kTrials / 2));  // up to past the end
    kill(worker, SIGKILL);
    // After SIGKILL the pipe closes, so this returns whatever the worker printed before it died.
    std::string rest = read_all(out);
    wait_for(worker);
    KeyHandle key;
    size_t found = 0;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Import", 0, KEY_READ, key.out()) == ERROR_SUCCESS) {
      found = subkeys(key).size();
    }
    // Nothing found means the kill came before the commit, so "committed" must never have been
    // printed.
    if (found == 0) {
      ++none;
      EXPECT_EQ(rest, "");
      continue;
    }
    ++all;
    // Otherwise all 1000 subkeys, c0 to c999, must be there. The last one must carry all 12 of its
    // values.
    ASSERT_EQ(found, static_cast<size_t>(kCount));
    KeyHandle last;
    ASSERT_EQ(RegOpenKeyEx(key, "c999", 0, KEY_READ, last.out()), ERROR_SUCCESS);
    EXPECT_EQ(value_names(last).size(), 12u);
    omra::test::delete_tree(HKEY_CURRENT_USER, "SOFTWARE\\Import");
  }
  // The first trials are killed well before the end; the last ones after it, unless the machine is slow.
  EXPECT_GT(none, 0);
  std::printf("killed imports: %d left nothing, %d had committed\n", none, all);
}

TEST(RegistryTransactionProcesses, WritersThatReadAndWriteInSeveralProcessesLoseNothing) {
  constexpr long kRounds = 150;
  constexpr int kWriters = 3;
  std::vector<pid_t> workers;
  std::vector<FILE *> outputs(kWriters);
  // All three workers are started before any output is read, so their rounds overlap.
  for (int n = 0; n < kWriters; ++n) workers.push_back(start_worker("count", kRounds, &outputs[static_cast<size_t>(n)]));
  for (int n = 0; n < kWriters; ++n) {
    ASSERT_GT(workers[static_cast<size_t>(n)], 0);
    read_all(outputs[static_cast<size_t>(n)]);
  }
  for (pid_t worker : workers) EXPECT_TRUE(exited_ok(wait_for(worker)));
  KeyHandle key;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Counter", 0, KEY_READ, key.out()), ERROR_SUCCESS);
  DWORD value = 0, size = sizeof value;
  // count is read as a 4-byte DWORD.
  ASSERT_EQ(RegQueryValueEx(key, "count", nullptr, nullptr, reinterpret_cast<BYTE *>(&value), &size), ERROR_SUCCESS);
  // Three writers × 150 rounds gives 450, so no increment was lost between processes.
  EXPECT_EQ(value, static_cast<DWORD>(kRounds * kWriters));
}
