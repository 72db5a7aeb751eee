// The registry store against the real SQLite stores: CRegistry and its cache, the value mapping, the
// named reader, the writer of a whole key and the remover.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "omrautils/encrypt.h"
#include "portico.h"
#include "portico_test_support.h"
#include "test_support.h"

namespace {

using portico_test::key_exists;
using portico_test::put_sz;
using portico_test::ScopedEnv;

// The store path as a std::string for building subkey paths.
const std::string kStore = PORTICO_CONNECTION_STORE;

// One value as enumerated: its name, its registry type and its raw bytes, terminator included.
struct Value {
  std::string name;
  DWORD type;
  std::string data;
};

// Lists a key's values in enumeration order, and a key that cannot be opened gives an empty list.
// The loop ends at the first RegEnumValue that fails, which includes a value whose name or data
// does not fit the 256- and 1024-byte buffers.
std::vector<Value> values_of(HKEY hive, const std::string &path) {
  std::vector<Value> values;
  HKEY key = nullptr;
  if (RegOpenKeyEx(hive, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
  for (DWORD i = 0;; ++i) {
    char name[256];
    BYTE data[1024];
    DWORD name_length = sizeof name, size = sizeof data, type = 0;
    if (RegEnumValue(key, i, name, &name_length, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
    values.push_back({name, type, std::string(reinterpret_cast<char *>(data), size)});
  }
  RegCloseKey(key);
  return values;
}


// CRegistry caches a key's entries as its subkeys followed by its values, so two subkeys and two
// values give a Count of 4.
TEST(RegistryStore, CacheListsSubkeysThenValues) {
  const std::string path = "SOFTWARE\\Test";
  put_sz(HKEY_CURRENT_USER, path + "\\Beta", "x", "1");
  put_sz(HKEY_CURRENT_USER, path + "\\alpha", "x", "1");
  put_sz(HKEY_CURRENT_USER, path, "first", "one");
  put_sz(HKEY_CURRENT_USER, path, "second", "two");

  CRegistry key;
  ASSERT_EQ(key.OpenKey(HKEY_CURRENT_USER, path.c_str()), 1);
  ASSERT_EQ(key.Count(), 4);
  CString name, data;
  // Subkeys in the registry's order, each with the data of the value at the same index.
  key.GetKeyName(0, name);
  key.GetKeyData(0, data);
  EXPECT_STREQ(name, "alpha");
  EXPECT_STREQ(data, "one");
  key.GetKeyName(1, name);
  key.GetKeyData(1, data);
  EXPECT_STREQ(name, "Beta");
  EXPECT_STREQ(data, "two");
  // Index 2 is the first value entry, after both subkeys.
  key.GetKeyName(2, name);
  EXPECT_STREQ(name, "first");
  EXPECT_EQ(key.KeyExists("Beta"), 1);
  EXPECT_EQ(key.KeyExists("beta"), 0);  // exact, with case
  EXPECT_EQ(key.GetKeyData("SECOND", data), 1);  // without regard to case
  EXPECT_STREQ(data, "two");
  data = "unchanged";
  // A missing name returns 0 and leaves the output text as it was.
  EXPECT_EQ(key.GetKeyData("missing", data), 0);
  EXPECT_STREQ(data, "unchanged");
  EXPECT_STREQ(key.GetCurrentPath(), path.c_str());

  // OpenChildKey on a missing subkey returns 0 and leaves the child with no entries.
  CRegistry child;
  EXPECT_EQ(key.OpenChildKey("gamma", child), 0);
  EXPECT_EQ(child.Count(), 0);
  EXPECT_EQ(key.OpenChildKey("alpha", child), 1);

  // Deleting by index from the last down: the three... two subkeys go, the value entries name none.
  put_sz(HKEY_CURRENT_USER, path + "\\Gamma", "x", "1");
  // Reopening reloads the cache: three subkeys and two values make five entries.
  key.OpenKey(HKEY_CURRENT_USER, path.c_str());
  int deleted = 0;
  // Going from the last index down keeps the indexes of entries not yet visited valid as the cache
  // shrinks. Value entries return 0, so only the three subkeys count.
  for (int i = key.Count() - 1; i >= 0; --i) deleted += key.DeleteKey(i);
  EXPECT_EQ(deleted, 3);
  EXPECT_EQ(key.Count(), 2);
  // Closing drops the key and its cache.
  key.CloseKey();
  EXPECT_EQ(key.Count(), 0);
  EXPECT_EQ(key.IsOpen(), 0);
}

// OpenKey fails on a key that does not exist, while CreateKey makes it. Each change below reloads
// the cache, so Count shows the new subkey and value at once.
TEST(RegistryStore, ChangesReloadTheCache) {
  CRegistry key;
  EXPECT_EQ(key.OpenKey(HKEY_CURRENT_USER, "SOFTWARE\\Fresh"), 0);
  EXPECT_EQ(key.CreateKey(HKEY_CURRENT_USER, "SOFTWARE\\Fresh"), 1);
  ASSERT_EQ(key.OpenKey(HKEY_CURRENT_USER, "SOFTWARE\\Fresh"), 1);
  EXPECT_EQ(key.AddKey("child"), 1);
  EXPECT_EQ(key.SetKeyData("value", "data"), 1);
  EXPECT_EQ(key.Count(), 2);
  // Index 1 is the value, since the subkey comes first.
  EXPECT_EQ(key.ChangeKeyData(1, "other"), 1);
  CString data;
  key.GetKeyData("value", data);
  EXPECT_STREQ(data, "other");
  // ChangeKeyName: a subkey under the new name, and a value of that name with the old entry's data.
  EXPECT_EQ(key.ChangeKeyName("child", "renamed"), 1);
  EXPECT_EQ(key.KeyExists("child"), 0);
  EXPECT_EQ(key.KeyExists("renamed"), 1);
  EXPECT_EQ(key.DeleteValue("value"), 1);
  // A second delete of the same value returns 0.
  EXPECT_EQ(key.DeleteValue("value"), 0);
  EXPECT_EQ(key.DeleteKey("nothing"), 0);
  // A key that still has subkeys is refused and stays.
  key.AddKey("renamed\\deeper");
  EXPECT_EQ(key.DeleteKey("renamed"), 0);
  EXPECT_EQ(key.KeyExists("renamed"), 1);
  // A fresh object deletes by a path relative to the hive.
  CRegistry fresh;
  // DeleteKey with a hive and a path works without an open key.
  EXPECT_EQ(fresh.DeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\Fresh\\renamed\\deeper"), 1);
  // With deeper gone, renamed has no subkeys and can now be deleted.
  EXPECT_EQ(key.DeleteKey("renamed"), 1);
}

// A name or data longer than the first buffer is read whole, and the values after it are all there.
TEST(RegistryStore, LongNamesAndDataAreReadWholeAndHideNothingAfterThem) {
  // Count 5 is one subkey and four values, so no value stored after the long ones is lost.
  const std::string path = "SOFTWARE\\Long";
  const std::string long_data(5000, 'x'), long_name(2000, 'n');
  put_sz(HKEY_CURRENT_USER, path, "a", "short");
  put_sz(HKEY_CURRENT_USER, path, "b", long_data);
  put_sz(HKEY_CURRENT_USER, path, long_name.c_str(), "named long");
  put_sz(HKEY_CURRENT_USER, path, "c", "after");
  put_sz(HKEY_CURRENT_USER, path + "\\child", "v", "x");
  CRegistry key;
  ASSERT_EQ(key.OpenKey(HKEY_CURRENT_USER, path.c_str()), 1);
  ASSERT_EQ(key.Count(), 5);
  CString text;
  // The subkey's entry carries the data of the value at its index, long or not.
  ASSERT_EQ(key.GetKeyData(0, text), 1);
  EXPECT_STREQ(text, "short");
  EXPECT_EQ(key.GetKeyData("b", text), 1);
  // All 5000 characters come back.
  EXPECT_EQ(text.str(), long_data);
  EXPECT_EQ(key.GetKeyData(long_name.c_str(), text), 1);
  EXPECT_STREQ(text, "named long");
  EXPECT_EQ(key.GetKeyData("c", text), 1);
  EXPECT_STREQ(text, "after");
}

// ApplyConnectionValue accepts the current names and the older ones UID, node, Dispatcher,
// path_name and PWD, matched without regard to case. PWD is decrypted, and a level takes the
// leading digits, so "12abc" gives 12 and "x" gives 0. The names driver, empty and null return 0.
TEST(RegistryStore, ApplyConnectionValueKnowsCurrentAndOlderNames) {
  OmraConnection record;
  CString scrambled;
  CEncrypt::Encrypt("secret", &scrambled);
  struct Case {
    const char *name, *data;
    int recognised;
  } const cases[] = {
      {"UID", "olduser", 1},     {"node", "oldhost", 1},    {"Dispatcher", "#1", 1},
      {"path_name", "/old", 1},  {"PWD", scrambled, 1},     {"Protocol", "SOCKETS", 1},
      {"servertype", "DOVEV", 1}, {"service", "svc", 1},     {"debug_lvl", "12abc", 1},
      {"sel_test_lvl", "x", 1},   {"DSP_DEBUG_LVL", "1", 1}, {"ipc_client_debug_lvl", "1", 1},
      {"ipc_server_debug_lvl", "1", 1}, {"driver", "trlodbc.dll", 0}, {"", "x", 0}, {nullptr, "x", 0},
  };
  for (const Case &c : cases) EXPECT_EQ(ApplyConnectionValue(c.name, c.data, record), c.recognised) << c.name;
  EXPECT_STREQ(record.m_pszUserName, "olduser");
  EXPECT_STREQ(record.m_pszNodeName, "oldhost");
  EXPECT_STREQ(record.m_pszPortNumber, "#1");
  EXPECT_STREQ(record.m_pszDictPath, "/old");
  EXPECT_STREQ(record.m_pszPassword, "secret");
  EXPECT_STREQ(record.m_pszServerType, "DOVEV");
  EXPECT_EQ(record.m_nDebugLevel, 12);
  EXPECT_EQ(record.m_nSelTestLevel, 0);
  // Each of the three flags set from "1" is 1, so the sum is 3.
  EXPECT_EQ(record.m_nDspDebug + record.m_nIpcClientDebug + record.m_nIpcServerDebug, 3);
  // The later of two names for a field wins.
  ApplyConnectionValue("SERVER", "newhost", record);
  // node set "oldhost" earlier; SERVER, applied after it, replaces it.
  EXPECT_STREQ(record.m_pszNodeName, "newhost");
}

// WriteConnectionKey writes thirteen values in a fixed order: texts as REG_SZ with their NUL, and
// the password as 50 bytes of REG_BINARY. The connect name names the key and is not written as a
// value.
TEST(RegistryStore, WriterSetsEveryValueInOrderAndForm) {
  OmraConnection record("host", "user", "secret", "/dict");
  record.SetConnectName("Conn");
  record.SetProtocol("SOCKETS");
  record.SetPortNumber("#23341");
  record.SetService("ntrxsrv");
  record.m_nDebugLevel = 12;
  record.m_nSelTestLevel = 3;
  record.m_nDspDebug = 5;  // any nonzero flag is written as "1"
  record.AddEnvVar("A", "about a", "1");
  ASSERT_EQ(WriteConnectionKey(HKEY_CURRENT_USER, PORTICO_CONNECTION_STORE, record), ERROR_SUCCESS);

  std::vector<Value> values = values_of(HKEY_CURRENT_USER, kStore + "\\Conn");
  const char *order[] = {"server", "user", "protocol", "port number", "service", "path", "user password",
                         "servertype", "debug_lvl", "sel_test_lvl", "dsp_debug_lvl", "ipc_client_debug_lvl",
                         "ipc_server_debug_lvl"};
  ASSERT_EQ(values.size(), std::size(order));
  for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i].name, order[i]);
  EXPECT_EQ(values[0].data, std::string("host", 5));  // with its terminating NUL
  EXPECT_EQ(values[0].type, REG_SZ);
  EXPECT_EQ(values[6].type, REG_BINARY);
  ASSERT_EQ(values[6].data.size(), 50u);
  // Every password byte is at least 32, so the scrambled form holds no control characters.
  for (char c : values[6].data) EXPECT_GE(static_cast<unsigned char>(c), 32);
  EXPECT_EQ(values[7].data, std::string(1, '\0'));  // an empty field is the NUL alone
  // Levels are written as decimal text with the terminator: 12 becomes "12" and a NUL.
  EXPECT_EQ(values[8].data, std::string("12", 3));
  EXPECT_EQ(values[10].data, std::string("1", 2));
  // A zero flag is written as "0".
  EXPECT_EQ(values[11].data, std::string("0", 2));
  // Each variable gets a subkey under "User Variables" named after it, holding its description
  // first and its value second.
  std::vector<Value> variable = values_of(HKEY_CURRENT_USER, kStore + "\\Conn\\User Variables\\A");
  ASSERT_EQ(variable.size(), 2u);
  EXPECT_EQ(variable[0].name, "Description");
  EXPECT_EQ(variable[1].data, std::string("1", 2));

  // Both readers give the password back; no password is a value of length 0.
  StoredConnection stored;
  ASSERT_EQ(ReadStoredConnection(HKEY_CURRENT_USER, PORTICO_CONNECTION_STORE, "Conn", &stored), 1);
  EXPECT_STREQ(stored.text[PORTICO_FIELD_PASSWORD], "secret");
  OmraConnection listed;
  // The 50 binary bytes are passed through std::string, whose c_str adds a terminator after them.
  ApplyConnectionValue("user password", values[6].data.c_str(), listed);
  EXPECT_STREQ(listed.m_pszPassword, "secret");
  record.SetPassword(nullptr);
  // PORTICO_WRITE_VALUES_ONLY rewrites the values; with no password the value stays REG_BINARY
  // with no bytes.
  ASSERT_EQ(WriteConnectionKey(HKEY_CURRENT_USER, PORTICO_CONNECTION_STORE, record, PORTICO_WRITE_VALUES_ONLY),
            ERROR_SUCCESS);
  values = values_of(HKEY_CURRENT_USER, kStore + "\\Conn");
  EXPECT_EQ(values[6].type, REG_BINARY);
  EXPECT_EQ(values[6].data.size(), 0u);
  ReadStoredConnection(HKEY_CURRENT_USER, PORTICO_CONNECTION_STORE, "Conn", &stored);
  // The empty value still counts as found, with empty text.
  EXPECT_TRUE(stored.found[PORTICO_FIELD_PASSWORD]);
  EXPECT_STREQ(stored.text[PORTICO_FIELD_PASSWORD], "");

  OmraConnection nameless;
  // A record without a connect name is refused with ERROR_INVALID_PARAMETER.
  EXPECT_EQ(WriteConnectionKey(HKEY_CURRENT_USER, PORTICO_CONNECTION_STORE, nameless), ERROR_INVALID_PARAMETER);
}

// ReadStoredConnection fills a text and a found flag per field. SERVER is taken over node, and
// each older name fills its field when no current name is there.
TEST(RegistryStore, NamedReaderPrefersCurrentNamesAndFallsBackToOlderOnes) {
  const std::string old_key = kStore + "\\Old";
  CString scrambled;
  CEncrypt::Encrypt("pw", &scrambled);
  put_sz(HKEY_LOCAL_MACHINE, old_key, "node", "oldhost");
  put_sz(HKEY_LOCAL_MACHINE, old_key, "uid", "olduser");
  put_sz(HKEY_LOCAL_MACHINE, old_key, "dispatcher", "#9");
  put_sz(HKEY_LOCAL_MACHINE, old_key, "path_name", "/old");
  put_sz(HKEY_LOCAL_MACHINE, old_key, "pwd", std::string(scrambled));
  put_sz(HKEY_LOCAL_MACHINE, old_key, "SERVER", "newhost");
  StoredConnection stored;
  ASSERT_EQ(ReadStoredConnection(HKEY_LOCAL_MACHINE, PORTICO_CONNECTION_STORE, "Old", &stored), 1);
  EXPECT_STREQ(stored.text[PORTICO_FIELD_SERVER], "newhost");
  EXPECT_STREQ(stored.text[PORTICO_FIELD_USER], "olduser");
  EXPECT_STREQ(stored.text[PORTICO_FIELD_PORT_NUMBER], "#9");
  EXPECT_STREQ(stored.text[PORTICO_FIELD_PATH], "/old");
  EXPECT_STREQ(stored.text[PORTICO_FIELD_PASSWORD], "pw");
  // Service has no value under any name, so it is not found, and Level returns the given default
  // -1 for the missing debug level.
  EXPECT_FALSE(stored.found[PORTICO_FIELD_SERVICE]);
  EXPECT_EQ(stored.Level(PORTICO_FIELD_DEBUG_LEVEL, -1), -1);
  // A connection that is not stored returns 0.
  EXPECT_EQ(ReadStoredConnection(HKEY_LOCAL_MACHINE, PORTICO_CONNECTION_STORE, "Missing", &stored), 0);

  // The writer's option removes the older names when it rewrites the key.
  OmraConnection record("host");
  record.SetConnectName("Old");
  ASSERT_EQ(WriteConnectionKey(HKEY_LOCAL_MACHINE, PORTICO_CONNECTION_STORE, record,
                               PORTICO_WRITE_REMOVE_OLDER_NAMES),
            ERROR_SUCCESS);
  // After the rewrite, none of the five older names is left among the key's values.
  for (const Value &v : values_of(HKEY_LOCAL_MACHINE, old_key)) {
    for (const char *older : {"node", "uid", "dispatcher", "path_name", "pwd"}) EXPECT_NE(v.name, older);
  }
}

// RemoveConnectionKey deletes the connection's key with every subkey below it, even one nested
// under a variable, but keeps the store key. A second removal returns ERROR_FILE_NOT_FOUND.
TEST(RegistryStore, RemoverTakesTheWholeConnection) {
  OmraConnection record("host");
  record.SetConnectName("Gone");
  record.AddEnvVar("A", "", "1");
  record.AddEnvVar("B", "", "2");
  ASSERT_EQ(WriteConnectionKey(HKEY_CURRENT_USER, PORTICO_CONNECTION_STORE, record), ERROR_SUCCESS);
  put_sz(HKEY_CURRENT_USER, kStore + "\\Gone\\User Variables\\A\\Below", "x", "y");
  ASSERT_TRUE(key_exists(HKEY_CURRENT_USER, kStore + "\\Gone\\User Variables\\B"));
  EXPECT_EQ(RemoveConnectionKey(HKEY_CURRENT_USER, PORTICO_CONNECTION_STORE, "Gone"), ERROR_SUCCESS);
  EXPECT_FALSE(key_exists(HKEY_CURRENT_USER, kStore + "\\Gone"));
  EXPECT_TRUE(key_exists(HKEY_CURRENT_USER, kStore));
  EXPECT_EQ(RemoveConnectionKey(HKEY_CURRENT_USER, PORTICO_CONNECTION_STORE, "Gone"), ERROR_FILE_NOT_FOUND);
}

TEST(RegistryStore, RefusedWritesLoseNothingAndSayWhy) {
  // A machine store that is not a registry store: every write is refused, the file stays as it was.
  const std::string path = omra::test::temp_dir() + "/corrupt-machine.db";
  std::ofstream(path) << "not a registry store\n";
  // ScopedEnv points OMRA_MACHINE_REGISTRY at the non-store file for the rest of the test, so the
  // machine hive's writes go to it.
  ScopedEnv store("OMRA_MACHINE_REGISTRY", path);
  OmraConnection record("host");
  record.SetConnectName("Refused");
  LONG rc = WriteConnectionKey(HKEY_LOCAL_MACHINE, PORTICO_CONNECTION_STORE, record);
  // The write returns ERROR_BADDB, and PorticoRegistryErrorText turns that code into a message.
  EXPECT_EQ(rc, ERROR_BADDB);
  EXPECT_STREQ(PorticoRegistryErrorText(rc), "the registry store is corrupt or not a registry store");
  EXPECT_EQ(RemoveConnectionKey(HKEY_LOCAL_MACHINE, PORTICO_CONNECTION_STORE, "Refused"), ERROR_BADDB);
  CConnectInfo info;
  info.AddVariable("A", "", "1");
  // Saving user variables is refused with the same code.
  EXPECT_EQ(SaveUserVariablesResult(HKEY_LOCAL_MACHINE, "Refused", info, PORTICO_CONNECTION_STORE), ERROR_BADDB);
  // After all three refusals the file holds the same text it was written with.
  EXPECT_EQ(omra::test::read_file(path), "not a registry store\n");
}

}  // namespace
