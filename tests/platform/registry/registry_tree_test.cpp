// Reading a whole subtree at once: the same keys, values, data and order as walking it call by call, in
// the store and in unixODBC's files; a transaction's own writes and snapshot; a tree read again after
// any change, from whichever connection or process; and the errors of a call. Writing one: the same
// store as the calls would leave, all of it or nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "omraplatform/registry.h"
#include "registry_test_util.h"

using omra::test::KeyHandle;
using omra::test::set_string;
using namespace std::string_literals;

namespace {

LONG create(HKEY base, const char *path, HKEY *key) {
  return RegCreateKeyEx(base, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key, nullptr);
}

LONG set(HKEY key, const char *name, DWORD type, const std::string &data) {
  return RegSetValueEx(key, name, 0, type, reinterpret_cast<const BYTE *>(data.data()), static_cast<DWORD>(data.size()));
}

// The subtree as the enumeration calls give it, one line per key and per value.
std::string walked(HKEY key, const std::string &name, int depth = 0) {
  std::string text = std::string(depth * 2, ' ') + "[" + name + "]\n";
  for (DWORD i = 0;; ++i) {
    char value_name[16384];
    DWORD length = sizeof value_name, type = 0, size = 0;
    if (RegEnumValue(key, i, value_name, &length, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
    std::string data(size, '\0');
    length = sizeof value_name;
    EXPECT_EQ(RegEnumValue(key, i, value_name, &length, nullptr, &type, reinterpret_cast<BYTE *>(data.data()), &size),
              ERROR_SUCCESS);
    text += std::string(depth * 2 + 2, ' ') + value_name + " " + std::to_string(type) + " =" + data + "\n";
  }
  for (DWORD i = 0;; ++i) {
    char child[256];
    DWORD length = sizeof child;
    if (RegEnumKeyEx(key, i, child, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    KeyHandle sub;
    EXPECT_EQ(RegOpenKeyEx(key, child, 0, KEY_READ, sub.out()), ERROR_SUCCESS);
    text += walked(sub, child, depth + 1);
  }
  return text;
}

// The same lines from a tree read whole.
std::string printed(const OmraRegistryTree &tree, int depth = 0) {
  std::string text = std::string(depth * 2, ' ') + "[" + tree.name + "]\n";
  for (const auto &v : tree.values) {
    text += std::string(depth * 2 + 2, ' ') + v.name + " " + std::to_string(v.type) + " =" + v.data + "\n";
  }
  for (const OmraRegistryTree &sub : tree.subkeys) text += printed(sub, depth + 1);
  return text;
}

std::string read_whole(HKEY base, const char *path) {
  OmraRegistryTree tree;
  LONG status = OmraRegReadTree(base, path, &tree);
  return status == ERROR_SUCCESS ? printed(tree) : "error " + std::to_string(status);
}

std::string read_by_calls(HKEY base, const char *path, const char *name) {
  KeyHandle key;
  LONG status = RegOpenKeyEx(base, path, 0, KEY_READ, key.out());
  return status == ERROR_SUCCESS ? walked(key, name) : "error " + std::to_string(status);
}

// Writes tree at key call by call, as OmraRegWriteTree is to leave it.
void write_by_calls(HKEY key, const OmraRegistryTree &tree) {
  for (const auto &v : tree.values) ASSERT_EQ(set(key, v.name.c_str(), v.type, v.data), ERROR_SUCCESS) << v.name;
  for (const OmraRegistryTree &sub : tree.subkeys) {
    KeyHandle child;
    ASSERT_EQ(create(key, sub.name.c_str(), child.out()), ERROR_SUCCESS) << sub.name;
    write_by_calls(child, sub);
  }
}

OmraRegistryTree::Value text_value(const std::string &name, const std::string &text) {
  return {name, REG_SZ, text + '\0'};
}

}  // namespace

TEST(RegistryTree, GivesWhatTheCallsGiveInTheStoreAndInTheIniFiles) {
  // Values in creation order (one rewritten, which keeps its place), subkeys in name order without regard
  // to case, data with NUL bytes and of every kind, three levels, and keys without values.
  KeyHandle top;
  ASSERT_EQ(create(HKEY_CURRENT_USER, "SOFTWARE\\Tree", top.out()), ERROR_SUCCESS);
  ASSERT_EQ(set_string(top, "zeta", "last name, first value"), ERROR_SUCCESS);
  ASSERT_EQ(set(top, "Alpha", REG_BINARY, std::string("\x01\0\xff", 3)), ERROR_SUCCESS);
  ASSERT_EQ(set(top, "count", REG_DWORD, std::string("\x2a\0\0\0", 4)), ERROR_SUCCESS);
  ASSERT_EQ(set_string(top, "ZETA", "rewritten"), ERROR_SUCCESS);
  ASSERT_EQ(set(top, "", REG_SZ, std::string()), ERROR_SUCCESS);
  for (const char *path : {"beta\\inner", "Alpha", "gamma\\deep\\deeper", "_under"}) {
    KeyHandle key;
    ASSERT_EQ(create(top, path, key.out()), ERROR_SUCCESS);
    ASSERT_EQ(set_string(key, "at", path), ERROR_SUCCESS);
  }
  KeyHandle empty;
  ASSERT_EQ(create(top, "beta\\empty", empty.out()), ERROR_SUCCESS);

  std::string whole = read_whole(HKEY_CURRENT_USER, "SOFTWARE\\Tree");
  EXPECT_EQ(whole, read_by_calls(HKEY_CURRENT_USER, "SOFTWARE\\Tree", "Tree"));
  EXPECT_NE(whole.find("  zeta 1 =rewritten\0\n  Alpha 3 ="s), std::string::npos) << whole;
  EXPECT_LT(whole.find("[_under]"), whole.find("[Alpha]"));
  EXPECT_LT(whole.find("[Alpha]"), whole.find("[beta]"));
  EXPECT_LT(whole.find("[beta]"), whole.find("[empty]"));
  EXPECT_LT(whole.find("[empty]"), whole.find("[inner]"));
  EXPECT_LT(whole.find("[inner]"), whole.find("[gamma]"));
  EXPECT_NE(whole.find("      [deeper]\n        at 1 =gamma\\deep\\deeper\0\n"s), std::string::npos) << whole;
  // The key's name as stored, whatever case it is asked for in.
  OmraRegistryTree asked;
  ASSERT_EQ(OmraRegReadTree(HKEY_CURRENT_USER, "software\\TREE\\ALPHA", &asked), ERROR_SUCCESS);
  EXPECT_EQ(asked.name, "Alpha");
  // A key of the tree, by a handle and a path below it.
  EXPECT_EQ(read_whole(top, "gamma"), read_by_calls(top, "gamma", "gamma"));
  EXPECT_EQ(read_whole(top, nullptr), whole);

  // A tree deeper than the levels read by one statement each, with siblings down there.
  std::string deep_path = "Deep";
  for (int level = 1; level <= 12; ++level) {
    deep_path += "\\L" + std::to_string(level);
    for (const std::string &leaf : {deep_path, deep_path + "\\side b", deep_path + "\\Side a"}) {
      KeyHandle key;
      ASSERT_EQ(create(top, leaf.c_str(), key.out()), ERROR_SUCCESS);
      ASSERT_EQ(set_string(key, "at", leaf), ERROR_SUCCESS);
      ASSERT_EQ(set_string(key, "level", std::to_string(level)), ERROR_SUCCESS);
    }
  }
  std::string deep = read_whole(top, "Deep");
  EXPECT_EQ(deep, read_by_calls(top, "Deep", "Deep"));
  EXPECT_NE(deep.find("Deep\\L1\\L2\\L3\\L4\\L5\\L6\\L7\\L8\\L9\\L10\\L11\\L12\\Side a"), std::string::npos);

  // unixODBC's files, and the keys above them that hold stored keys and mounts side by side.
  KeyHandle dsn;
  ASSERT_EQ(create(HKEY_CURRENT_USER, "SOFTWARE\\ODBC\\ODBC.INI\\Tree Source", dsn.out()), ERROR_SUCCESS);
  ASSERT_EQ(set_string(dsn, "Driver", "/usr/lib/libtree.so"), ERROR_SUCCESS);
  ASSERT_EQ(set_string(dsn, "Server", "db.example.net"), ERROR_SUCCESS);
  ASSERT_EQ(OmraRegReadTree(HKEY_CURRENT_USER, "SOFTWARE\\ODBC\\ODBC.INI\\TREE SOURCE", &asked), ERROR_SUCCESS);
  EXPECT_EQ(asked.name, "Tree Source");
  for (const char *path : {"SOFTWARE\\ODBC\\ODBC.INI", "SOFTWARE\\ODBC", "SOFTWARE"}) {
    std::string name = std::string(path).substr(std::string(path).rfind('\\') + 1);
    std::string expected = read_by_calls(HKEY_CURRENT_USER, path, name.c_str());
    EXPECT_EQ(read_whole(HKEY_CURRENT_USER, path), expected) << path;
    EXPECT_NE(expected.find("Server 1 =db.example.net"), std::string::npos) << path;
  }
}

TEST(RegistryTree, ReadsATransactionsOwnWritesAndItsSnapshot) {
  KeyHandle conn;
  ASSERT_EQ(create(HKEY_CURRENT_USER, "SOFTWARE\\TreeTxn\\Conn", conn.out()), ERROR_SUCCESS);
  ASSERT_EQ(set_string(conn, "server", "before"), ERROR_SUCCESS);
  std::string before = read_whole(HKEY_CURRENT_USER, "SOFTWARE\\TreeTxn");

  HANDLE writer = CreateTransaction(nullptr, nullptr, TRANSACTION_FOR_WRITING, 0, 0, 0, nullptr);
  KeyHandle in_writer;
  ASSERT_EQ(RegOpenKeyTransactedA(HKEY_CURRENT_USER, "SOFTWARE\\TreeTxn", 0, KEY_ALL_ACCESS, in_writer.out(), writer,
                                  nullptr),
            ERROR_SUCCESS);
  KeyHandle added;
  ASSERT_EQ(create(in_writer, "Conn\\User Variables\\MODE", added.out()), ERROR_SUCCESS);
  ASSERT_EQ(set_string(added, "Value", "fast"), ERROR_SUCCESS);
  std::string in_transaction = read_whole(in_writer, nullptr);
  EXPECT_NE(in_transaction.find("Value 1 =fast"), std::string::npos) << in_transaction;
  EXPECT_EQ(read_whole(HKEY_CURRENT_USER, "SOFTWARE\\TreeTxn"), before) << "seen before the commit";

  // A reader's snapshot holds while the writer commits.
  HANDLE reader = CreateTransaction(nullptr, nullptr, 0, 0, 0, 0, nullptr);
  KeyHandle in_reader;
  ASSERT_EQ(RegOpenKeyTransactedA(HKEY_CURRENT_USER, "SOFTWARE\\TreeTxn", 0, KEY_READ, in_reader.out(), reader, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(read_whole(in_reader, nullptr), before);
  ASSERT_TRUE(CommitTransaction(writer));
  EXPECT_EQ(read_whole(in_reader, nullptr), before);
  EXPECT_EQ(read_whole(HKEY_CURRENT_USER, "SOFTWARE\\TreeTxn"), in_transaction);
  CloseHandle(reader);
  CloseHandle(writer);
}

TEST(RegistryTree, AReadAfterAnyChangeShowsTheChange) {
  // Each step reads the tree first, so that a kept copy of it exists, then changes the store in another
  // way, and requires the next read to match the calls, which read the store itself.
  const char *path = "SOFTWARE\\TreeFresh";
  KeyHandle conn;
  ASSERT_EQ(create(HKEY_CURRENT_USER, "SOFTWARE\\TreeFresh\\Conn", conn.out()), ERROR_SUCCESS);
  ASSERT_EQ(set_string(conn, "server", "first"), ERROR_SUCCESS);
  auto read_then = [&](const char *what, auto change) {
    std::string before = read_whole(HKEY_CURRENT_USER, path);
    EXPECT_EQ(read_whole(HKEY_CURRENT_USER, path), before) << what;
    change();
    std::string after = read_whole(HKEY_CURRENT_USER, path);
    EXPECT_EQ(after, read_by_calls(HKEY_CURRENT_USER, path, "TreeFresh")) << what;
    return after;
  };
  auto in_transaction = [&](DWORD options, auto work, bool commit) {
    HANDLE txn = CreateTransaction(nullptr, nullptr, options, 0, 0, 0, nullptr);
    KeyHandle key;
    ASSERT_EQ(RegOpenKeyTransactedA(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, key.out(), txn, nullptr), ERROR_SUCCESS);
    work(static_cast<HKEY>(key));
    EXPECT_TRUE(commit ? CommitTransaction(txn) : RollbackTransaction(txn));
    CloseHandle(txn);
  };

  // A write through the connection that read.
  EXPECT_NE(read_then("own write", [&] { ASSERT_EQ(set_string(conn, "server", "second"), ERROR_SUCCESS); }).find("=second"),
            std::string::npos);
  // A write committed through a transaction's connection, after its reads.
  EXPECT_NE(read_then("committed transaction",
                      [&] {
                        in_transaction(TRANSACTION_FOR_WRITING, [&](HKEY key) {
                          read_whole(key, nullptr);
                          KeyHandle added;
                          ASSERT_EQ(create(key, "Added", added.out()), ERROR_SUCCESS);
                          ASSERT_EQ(set_string(added, "at", "added"), ERROR_SUCCESS);
                          EXPECT_NE(read_whole(key, nullptr).find("[Added]"), std::string::npos);
                        }, true);
                      })
                .find("[Added]"),
            std::string::npos);
  // Transactions reuse their connections: a read transaction, then a write transaction on the same
  // connection that reads its own write and rolls back, then a read transaction again.
  std::string kept;
  in_transaction(0, [&](HKEY key) { kept = read_whole(key, nullptr); }, true);
  in_transaction(TRANSACTION_FOR_WRITING, [&](HKEY key) {
    KeyHandle undone;
    ASSERT_EQ(create(key, "Undone", undone.out()), ERROR_SUCCESS);
    EXPECT_NE(read_whole(key, nullptr).find("[Undone]"), std::string::npos);
  }, false);
  in_transaction(0, [&](HKEY key) { EXPECT_EQ(read_whole(key, nullptr), kept); }, true);
  // A transaction begun for reading becomes a writer with its first write; its reads after that are
  // its own too.
  in_transaction(0, [&](HKEY key) {
    KeyHandle undone;
    ASSERT_EQ(create(key, "Undone", undone.out()), ERROR_SUCCESS);
    EXPECT_NE(read_whole(key, nullptr).find("[Undone]"), std::string::npos);
  }, false);
  in_transaction(0, [&](HKEY key) { EXPECT_EQ(read_whole(key, nullptr), kept); }, true);
  EXPECT_EQ(read_whole(HKEY_CURRENT_USER, path), kept);
  // Another process's write and delete.
  EXPECT_EQ(read_then("other process",
                      [&] {
                        pid_t child = fork();
                        ASSERT_GE(child, 0);
                        if (child == 0) {
                          HKEY key = nullptr;
                          bool ok = RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\TreeFresh\\Conn", 0, KEY_ALL_ACCESS, &key) ==
                                        ERROR_SUCCESS &&
                                    set_string(key, "server", "from the child") == ERROR_SUCCESS &&
                                    RegCloseKey(key) == ERROR_SUCCESS &&
                                    RegDeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\TreeFresh\\Added") == ERROR_SUCCESS;
                          _exit(ok ? 0 : 1);
                        }
                        int status = 0;
                        ASSERT_EQ(waitpid(child, &status, 0), child);
                        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                      })
                .find("[Added]"),
            std::string::npos);
  EXPECT_NE(read_whole(HKEY_CURRENT_USER, path).find("=from the child"), std::string::npos);
}

TEST(RegistryTree, ErrorsAreThoseOfTheCalls) {
  KeyHandle key, write_only;
  ASSERT_EQ(create(HKEY_CURRENT_USER, "SOFTWARE\\TreeErrors\\Gone", key.out()), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\TreeErrors", 0, KEY_WRITE, write_only.out()), ERROR_SUCCESS);
  OmraRegistryTree tree;
  EXPECT_EQ(OmraRegReadTree(HKEY_CURRENT_USER, "SOFTWARE\\TreeErrors\\Gone", nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(OmraRegReadTree(HKEY_CURRENT_USER, "SOFTWARE\\No Such Key", &tree), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(OmraRegReadTree(write_only, nullptr, &tree), ERROR_ACCESS_DENIED);
  EXPECT_EQ(OmraRegReadTree(reinterpret_cast<HKEY>(0x1234), nullptr, &tree), ERROR_INVALID_HANDLE);
  ASSERT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\TreeErrors\\Gone"), ERROR_SUCCESS);
  tree.name = "stale";
  EXPECT_EQ(OmraRegReadTree(key, nullptr, &tree), ERROR_KEY_DELETED);
  EXPECT_TRUE(tree.name.empty() && tree.values.empty() && tree.subkeys.empty());
}

TEST(RegistryTree, AWrittenTreeIsWhatTheCallsWouldHaveWritten) {
  // Onto keys that hold values and subkeys already: a value rewritten in its place (named in another
  // case), values and keys the tree does not name kept, a key named in another case kept as it is
  // spelled, two siblings of the tree that name one key, data with NUL bytes, an empty value name, more
  // rows on one level than one statement takes, and levels deeper than a level holds.
  OmraRegistryTree tree;
  tree.name = "ignored";
  tree.values = {text_value("Server", "new"), {"blob", REG_BINARY, std::string("\x00\x01\xff", 3)}, text_value("", "default")};
  for (int i = 0; i < 70; ++i) tree.values.push_back(text_value("v" + std::to_string(i), std::to_string(i)));
  OmraRegistryTree vars;
  vars.name = "user variables";
  for (int i = 0; i < 40; ++i) {
    OmraRegistryTree &var = vars.subkeys.emplace_back();
    var.name = "VAR_" + std::to_string(i);
    var.values = {text_value("Description", "variable " + std::to_string(i)), text_value("Value", std::to_string(i))};
  }
  OmraRegistryTree again;
  again.name = "User Variables";
  again.values = {text_value("second", "merged")};
  again.subkeys.push_back(vars.subkeys[3]);
  again.subkeys.back().values = {text_value("value", "rewritten")};
  OmraRegistryTree deep;
  deep.name = "Deep";
  OmraRegistryTree *at = &deep;
  for (int level = 1; level <= 11; ++level) {
    at = &at->subkeys.emplace_back();
    at->name = "L" + std::to_string(level);
    at->values = {text_value("level", std::to_string(level))};
  }
  tree.subkeys = {vars, again, deep};

  for (const char *name : {"Whole", "Calls"}) {
    KeyHandle conn, old_var;
    ASSERT_EQ(create(HKEY_CURRENT_USER, ("SOFTWARE\\WriteTree\\"s + name).c_str(), conn.out()), ERROR_SUCCESS);
    ASSERT_EQ(set_string(conn, "kept", "as it was"), ERROR_SUCCESS);
    ASSERT_EQ(set_string(conn, "SERVER", "old"), ERROR_SUCCESS);
    ASSERT_EQ(create(conn, "User Variables\\OLD", old_var.out()), ERROR_SUCCESS);
    ASSERT_EQ(set_string(old_var, "Value", "kept"), ERROR_SUCCESS);
  }
  KeyHandle calls;
  ASSERT_EQ(create(HKEY_CURRENT_USER, "SOFTWARE\\WriteTree\\Calls", calls.out()), ERROR_SUCCESS);
  write_by_calls(calls, tree);
  ASSERT_EQ(OmraRegWriteTree(HKEY_CURRENT_USER, "SOFTWARE\\WriteTree\\Whole", tree), ERROR_SUCCESS);

  std::string whole = read_by_calls(HKEY_CURRENT_USER, "SOFTWARE\\WriteTree\\Whole", "key");
  EXPECT_EQ(whole, read_by_calls(HKEY_CURRENT_USER, "SOFTWARE\\WriteTree\\Calls", "key"));
  EXPECT_NE(whole.find("  kept 1 =as it was\0\n  SERVER 1 =new\0\n  blob 3 ="s), std::string::npos) << whole;
  EXPECT_NE(whole.find("[User Variables]\n    second 1 =merged"), std::string::npos) << whole;
  EXPECT_NE(whole.find("Value 1 =rewritten"), std::string::npos) << whole;
  EXPECT_NE(whole.find("[L11]\n"), std::string::npos) << whole;
  // New keys below a handle, down a path that does not exist yet.
  ASSERT_EQ(OmraRegWriteTree(calls, "New\\Below", vars), ERROR_SUCCESS);
  KeyHandle by_calls;
  ASSERT_EQ(create(calls, "New\\By Calls", by_calls.out()), ERROR_SUCCESS);
  write_by_calls(by_calls, vars);
  std::string below = read_by_calls(calls, "New\\Below", "x");
  EXPECT_EQ(below, read_by_calls(calls, "New\\By Calls", "x"));
  EXPECT_NE(below.find("[VAR_39]"), std::string::npos) << below;

  // In unixODBC's files, and above them: key by key, with the same result as the calls.
  OmraRegistryTree sources;
  OmraRegistryTree &dsn = sources.subkeys.emplace_back();
  dsn.name = "Written Source";
  dsn.values = {text_value("Driver", "/usr/lib/libtree.so"), text_value("Server", "db.example.net")};
  OmraRegistryTree above;
  above.subkeys.push_back(sources);
  above.subkeys.back().name = "ODBC.INI";
  ASSERT_EQ(OmraRegWriteTree(HKEY_CURRENT_USER, "SOFTWARE\\ODBC", above), ERROR_SUCCESS);
  std::string ini = read_by_calls(HKEY_CURRENT_USER, "SOFTWARE\\ODBC\\ODBC.INI\\Written Source", "dsn");
  EXPECT_EQ(ini, "[dsn]\n  Driver 1 =/usr/lib/libtree.so\0\n  Server 1 =db.example.net\0\n"s);
}

TEST(RegistryTree, AWriteThatFailsWritesNothing) {
  KeyHandle base, read_only;
  ASSERT_EQ(create(HKEY_CURRENT_USER, "SOFTWARE\\WriteFails", base.out()), ERROR_SUCCESS);
  ASSERT_EQ(set_string(base, "before", "1"), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\WriteFails", 0, KEY_READ, read_only.out()), ERROR_SUCCESS);
  const std::string before = read_by_calls(HKEY_CURRENT_USER, "SOFTWARE\\WriteFails", "base");

  // Names that no key may have, deep in a tree whose other keys are fine, and a tree too deep.
  OmraRegistryTree good;
  good.values = {text_value("after", "2")};
  good.subkeys.emplace_back().name = "fine";
  for (const std::string &bad : {"a\\b"s, ""s, std::string(256, 'k')}) {
    OmraRegistryTree tree = good;
    tree.subkeys[0].subkeys.emplace_back().name = bad;
    EXPECT_EQ(OmraRegWriteTree(base, "Sub", tree), ERROR_INVALID_PARAMETER) << bad;
  }
  OmraRegistryTree tall = good;
  OmraRegistryTree *at = &tall;
  for (int level = 0; level < 520; ++level) {
    at = &at->subkeys.emplace_back();
    at->name = "T";
  }
  EXPECT_EQ(OmraRegWriteTree(base, nullptr, tall), ERROR_INVALID_PARAMETER);
  OmraRegistryTree long_value;
  long_value.values = {text_value(std::string(16384, 'v'), "x")};
  EXPECT_EQ(OmraRegWriteTree(base, nullptr, long_value), ERROR_INVALID_PARAMETER);
  // A name with a NUL in it could never be named again through the calls.
  OmraRegistryTree nul_value = good, nul_key = good;
  nul_value.subkeys[0].values = {text_value("v\0x"s, "x")};
  nul_key.subkeys[0].subkeys.emplace_back().name = "k\0x"s;
  EXPECT_EQ(OmraRegWriteTree(base, "Sub", nul_value), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(OmraRegWriteTree(base, "Sub", nul_key), ERROR_INVALID_PARAMETER);
  // Handles that may not write, or are no handles.
  EXPECT_EQ(OmraRegWriteTree(read_only, nullptr, good), ERROR_ACCESS_DENIED);
  EXPECT_EQ(OmraRegWriteTree(read_only, "Sub", OmraRegistryTree()), ERROR_ACCESS_DENIED);
  EXPECT_EQ(OmraRegWriteTree(reinterpret_cast<HKEY>(0x1234), nullptr, good), ERROR_INVALID_HANDLE);
  EXPECT_EQ(read_by_calls(HKEY_CURRENT_USER, "SOFTWARE\\WriteFails", "base"), before);

  // A key removed through another handle takes nothing, at itself or below.
  KeyHandle gone;
  ASSERT_EQ(create(base, "Gone", gone.out()), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteKey(base, "Gone"), ERROR_SUCCESS);
  EXPECT_EQ(OmraRegWriteTree(gone, nullptr, good), ERROR_KEY_DELETED);
  EXPECT_EQ(OmraRegWriteTree(gone, "Sub\\Deeper", good), ERROR_KEY_DELETED);
  EXPECT_EQ(read_by_calls(HKEY_CURRENT_USER, "SOFTWARE\\WriteFails", "base"), before);

  // In unixODBC's file a value it cannot hold fails the write after another source was written: that
  // one is not in the file either.
  OmraRegistryTree sources;
  sources.subkeys.emplace_back().name = "First Source";
  sources.subkeys.back().values = {text_value("Driver", "/usr/lib/libtree.so")};
  sources.subkeys.emplace_back().name = "Second Source";
  sources.subkeys.back().values = {{"Driver", REG_BINARY, "\x01\x02"}};
  EXPECT_EQ(OmraRegWriteTree(HKEY_CURRENT_USER, "SOFTWARE\\ODBC\\ODBC.INI", sources), ERROR_INVALID_PARAMETER);
  KeyHandle first;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\ODBC\\ODBC.INI\\First Source", 0, KEY_READ, first.out()),
            ERROR_FILE_NOT_FOUND);
  // The same inside a transaction that goes on and commits: the failed call left nothing in it. So does
  // a call above the files that would put a key below a source.
  HANDLE ini_txn = CreateTransaction(nullptr, nullptr, TRANSACTION_FOR_WRITING, 0, 0, 0, nullptr);
  KeyHandle ini_root, odbc;
  ASSERT_EQ(RegOpenKeyTransactedA(HKEY_CURRENT_USER, "SOFTWARE\\ODBC\\ODBC.INI", 0, KEY_ALL_ACCESS, ini_root.out(), ini_txn,
                                  nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKeyTransactedA(HKEY_CURRENT_USER, "SOFTWARE\\ODBC", 0, KEY_ALL_ACCESS, odbc.out(), ini_txn, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(OmraRegWriteTree(ini_root, nullptr, sources), ERROR_INVALID_PARAMETER);
  OmraRegistryTree stored_and_too_deep;
  stored_and_too_deep.subkeys.emplace_back().name = "Stored Beside";
  stored_and_too_deep.subkeys.back().values = {text_value("at", "store")};
  stored_and_too_deep.subkeys.emplace_back().name = "ODBC.INI";
  stored_and_too_deep.subkeys.back().subkeys = {sources.subkeys[0]};
  stored_and_too_deep.subkeys.back().subkeys[0].subkeys.emplace_back().name = "Below A Source";
  EXPECT_EQ(OmraRegWriteTree(odbc, nullptr, stored_and_too_deep), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(CommitTransaction(ini_txn));
  CloseHandle(ini_txn);
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\ODBC\\ODBC.INI\\First Source", 0, KEY_READ, first.out()),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\ODBC\\Stored Beside", 0, KEY_READ, first.out()), ERROR_FILE_NOT_FOUND);

  // Under a transaction: the transaction's reads see the tree, a rollback takes it back.
  HANDLE txn = CreateTransaction(nullptr, nullptr, TRANSACTION_FOR_WRITING, 0, 0, 0, nullptr);
  KeyHandle in_txn;
  ASSERT_EQ(RegOpenKeyTransactedA(HKEY_CURRENT_USER, "SOFTWARE\\WriteFails", 0, KEY_ALL_ACCESS, in_txn.out(), txn, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(OmraRegWriteTree(in_txn, "Sub", good), ERROR_SUCCESS);
  EXPECT_NE(read_whole(in_txn, nullptr).find("[fine]"), std::string::npos);
  EXPECT_EQ(read_by_calls(HKEY_CURRENT_USER, "SOFTWARE\\WriteFails", "base"), before) << "seen before the commit";
  ASSERT_TRUE(RollbackTransaction(txn));
  CloseHandle(txn);
  EXPECT_EQ(read_by_calls(HKEY_CURRENT_USER, "SOFTWARE\\WriteFails", "base"), before);
}
