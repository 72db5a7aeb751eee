// The listing and the management exports against real SQLite stores.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "omrautils/encrypt.h"
#include "portico.h"

namespace {

// The store path as a std::string, so subkey paths can be built with +.
const std::string kStore = PORTICO_CONNECTION_STORE;

// Writes one REG_SZ value, creating the key and any missing parents. The size passed counts the
// terminating NUL, so "host" is stored as five bytes.
void put_sz(HKEY hive, const std::string &path, const char *name, const std::string &data) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(hive, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(data.c_str()),
                          static_cast<DWORD>(data.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// Writes a complete connection through WriteConnectionKey with the fixed user "user", dictionary
// "/dict", protocol, port and service. Each variable gets the description "about " plus its name.
// ASSERT_EQ in a void helper only leaves the helper, so a failed write is reported but the calling
// test carries on.
void store(HKEY hive, const char *name, const char *server, const char *password = nullptr,
           std::vector<std::pair<std::string, std::string>> variables = {}) {
  OmraConnection record(server, "user", password, "/dict");
  record.SetConnectName(name);
  record.SetProtocol("SOCKETS");
  record.SetPortNumber("#23341");
  record.SetService("ntrxsrv");
  for (const auto &v : variables) record.AddEnvVar(v.first.c_str(), ("about " + v.first).c_str(), v.second.c_str());
  ASSERT_EQ(WriteConnectionKey(hive, PORTICO_CONNECTION_STORE, record), ERROR_SUCCESS);
}

// Collects the connect names in the order the table holds them.
std::vector<std::string> names(const std::vector<OmraConnection *> &table) {
  std::vector<std::string> out;
  for (const OmraConnection *r : table) out.push_back(r->m_pszConnectName);
  return out;
}

// The table owns its records, so each is deleted and the vector is emptied before it is reused.
void free_all(std::vector<OmraConnection *> &table) {
  for (OmraConnection *r : table) delete r;
  table.clear();
}

// ListConnections keeps a connection with no driver value, or with a driver path ending in
// TRLODBC.DLL in any case. It leaves out the one with another driver, and the expected list also
// leaves out the iodbc entry. The one with a servertype is listed, and each record carries the
// hive it came from.
TEST(ConnectionListing, FiltersByDriverServerTypeAndExclusions) {
  store(HKEY_CURRENT_USER, "Plain", "h1");
  store(HKEY_CURRENT_USER, "Ours", "h2");
  put_sz(HKEY_CURRENT_USER, kStore + "\\Ours", "driver", "/usr/lib/TRLODBC.DLL");
  store(HKEY_CURRENT_USER, "Foreign", "h3");
  put_sz(HKEY_CURRENT_USER, kStore + "\\Foreign", "driver", "/usr/lib/other.so");
  store(HKEY_CURRENT_USER, "iodbc", "h4");
  put_sz(HKEY_CURRENT_USER, kStore + "\\iodbc", "driver", "trlodbc.dll");
  store(HKEY_CURRENT_USER, "Web", "h5");
  put_sz(HKEY_CURRENT_USER, kStore + "\\Web", "servertype", "dovev");

  std::vector<OmraConnection *> table;
  EXPECT_EQ(ListConnections(HKEY_CURRENT_USER, PORTICO_CONNECTION_STORE, {}, table), ERROR_SUCCESS);
  // The three come back as Ours, Plain, Web.
  EXPECT_EQ(names(table), (std::vector<std::string>{"Ours", "Plain", "Web"}));
  EXPECT_EQ(table[0]->m_hHive, HKEY_CURRENT_USER);
  free_all(table);

  PorticoListOptions driver_mode;
  // Connect mode 2 keeps only the connection whose driver value names the library.
  driver_mode.connect_mode = 2;
  ListConnections(HKEY_CURRENT_USER, PORTICO_CONNECTION_STORE, driver_mode, table);
  EXPECT_EQ(names(table), (std::vector<std::string>{"Ours"}));
  free_all(table);

  PorticoListOptions web;
  // nt_web keeps only the connection that has a servertype value, here "dovev".
  web.nt_web = true;
  ListConnections(HKEY_CURRENT_USER, PORTICO_CONNECTION_STORE, web, table);
  EXPECT_EQ(names(table), (std::vector<std::string>{"Web"}));
  free_all(table);

  // The exclusion list ends with a null pointer. "web" drops "Web", so names are matched without
  // regard to case.
  const char *const exclusions[] = {"Plain", "web", nullptr};
  PorticoListOptions excluding;
  excluding.exclusions = exclusions;
  ListConnections(HKEY_CURRENT_USER, PORTICO_CONNECTION_STORE, excluding, table);
  // ListConnections adds to the table without clearing it, so two calls give each name twice.
  ListConnections(HKEY_CURRENT_USER, PORTICO_CONNECTION_STORE, excluding, table);  // appends
  EXPECT_EQ(names(table), (std::vector<std::string>{"Ours", "Web", "Ours", "Web"}));
  free_all(table);

  // The machine hive has no store here, so the call returns ERROR_FILE_NOT_FOUND and adds nothing.
  EXPECT_EQ(ListConnections(HKEY_LOCAL_MACHINE, PORTICO_CONNECTION_STORE, {}, table), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(table.empty());
}

// The older value names node, path and UID fill the node, dictionary path and user, and a
// 300-character value is read whole. Each subkey under PORTICO_DEFAULT_VARIABLES becomes a
// "name=value" variable slot in the listed record.
TEST(ConnectionListing, ReadsValuesOfAnyLengthAndOlderNames) {
  const std::string key = kStore + "\\Old";
  put_sz(HKEY_LOCAL_MACHINE, key, "node", "oldhost");
  put_sz(HKEY_LOCAL_MACHINE, key, "path", std::string(300, 'p'));
  put_sz(HKEY_LOCAL_MACHINE, key, "UID", "olduser");
  put_sz(HKEY_LOCAL_MACHINE, PORTICO_DEFAULT_VARIABLES "\\D", "Value", "dv");
  std::vector<OmraConnection *> table;
  ASSERT_EQ(ListConnections(HKEY_LOCAL_MACHINE, PORTICO_CONNECTION_STORE, {}, table), ERROR_SUCCESS);
  ASSERT_EQ(table.size(), 1u);
  EXPECT_STREQ(table[0]->m_pszNodeName, "oldhost");
  EXPECT_EQ(std::string(table[0]->m_pszDictPath), std::string(300, 'p'));
  EXPECT_STREQ(table[0]->m_pszUserName, "olduser");
  EXPECT_EQ(table[0]->m_nEnvVarCount, 1);
  EXPECT_STREQ(table[0]->m_szEnvVars[0], "D=dv");
  free_all(table);
}

// OmraGetConnectionList returns the machine's connections first, then the user's, each carrying
// its hive. A stored password comes back scrambled as a 50-character text that CEncrypt::Decrypt
// turns back into the plain one. A connection with no password keeps a null pointer.
TEST(ConnectionList, SystemConnectionsFirstWithScrambledPasswords) {
  store(HKEY_LOCAL_MACHINE, "S1", "h", "secret");
  store(HKEY_LOCAL_MACHINE, "S2", "h");
  store(HKEY_CURRENT_USER, "U1", "h", "mine", {{"A", "1"}});
  OmraConnection **list = OmraGetConnectionList();
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list[2], nullptr);
  EXPECT_STREQ(list[0]->m_pszConnectName, "S1");
  EXPECT_STREQ(list[1]->m_pszConnectName, "S2");
  EXPECT_STREQ(list[2]->m_pszConnectName, "U1");
  EXPECT_EQ(list[3], nullptr);
  EXPECT_EQ(list[0]->m_hHive, HKEY_LOCAL_MACHINE);
  ASSERT_EQ(std::strlen(list[0]->m_pszPassword), 50u);
  CString plain;
  CEncrypt::Decrypt(list[0]->m_pszPassword, &plain);
  EXPECT_STREQ(plain, "secret");
  EXPECT_EQ(list[1]->m_pszPassword, nullptr);
  EXPECT_EQ(list[2]->m_nEnvVarCount, 1);
  // Slots up to the hundredth are there and empty.
  for (int i = 3; i < 100; ++i) EXPECT_EQ(list[i], nullptr);
  OmraFreeConnectionList(list);

  // An empty store gives a list whose first pointer is null.
  for (const char *name : {"S1", "S2"}) RemoveConnectionKey(HKEY_LOCAL_MACHINE, PORTICO_CONNECTION_STORE, name);
  // With every connection removed from both hives, the second call sees empty stores.
  RemoveConnectionKey(HKEY_CURRENT_USER, PORTICO_CONNECTION_STORE, "U1");
  list = OmraGetConnectionList();
  ASSERT_NE(list, nullptr);
  // Even with nothing stored the list is allocated, so callers test its first pointer rather than
  // the list pointer itself.
  EXPECT_EQ(list[0], nullptr);
  OmraFreeConnectionList(list);
}

// Even i go to the machine hive and odd i to the user's, 65 each: C000 to C128 and C001 to C129.
TEST(ConnectionList, MoreThanNinetyNineConnectionsAreAllListed) {
  for (int i = 0; i < 130; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "C%03d", i);
    store(i % 2 ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, name, "h");
  }
  OmraConnection **list = OmraGetConnectionList();
  int count = 0;
  while (list[count]) ++count;
  // All 130 are listed, so the list is not held to the hundred slots seen in the previous test.
  EXPECT_EQ(count, 130);
  // The machine's connections fill indexes 0 to 64, with C128 last. Index 65 starts the user's
  // with C001.
  EXPECT_STREQ(list[64]->m_pszConnectName, "C128");  // the 65 system connections first
  EXPECT_STREQ(list[65]->m_pszConnectName, "C001");
  OmraFreeConnectionList(list);
}

// OmraRemoveConnectRegistry deletes the named connection, with its variables, from the record's
// hive. It returns 1 again when the connection is already gone or the record is null, and
// FindConnectionHive afterwards finds it in no hive.
TEST(ConnectionManagement, RemoveTakesVariablesAndKey) {
  store(HKEY_CURRENT_USER, "Gone", "h", nullptr, {{"A", "1"}, {"B", "2"}});
  OmraConnection record;
  record.SetConnectName("Gone");
  record.m_hHive = HKEY_CURRENT_USER;
  EXPECT_EQ(OmraRemoveConnectRegistry(&record), 1);
  EXPECT_EQ(FindConnectionHive("Gone"), nullptr);
  EXPECT_EQ(OmraRemoveConnectRegistry(&record), 1);
  EXPECT_EQ(OmraRemoveConnectRegistry(nullptr), 1);
  // GetDllVersion returns 1.
  EXPECT_EQ(GetDllVersion(), 1);
}

// ParseConnectString splits the text at ";" into key=value pairs and matches keys without regard
// to case. The first USER wins over the later user, and the older names uid and servertype set
// nothing.
TEST(ConnectionManagement, ConnectStringsAreReadFromACopy) {
  OmraConnection record;
  // A literal: the parser must never write into it. A segment without "=" is passed over.
  ParseConnectString("DSN=Mine;USER=first;garbage;user=second;Server=host;port number=#5;debug_lvl=3;"
                     "servertype=DOVEV;uid=old;user password=pw",
                     &record);
  EXPECT_STREQ(record.m_pszConnectName, "Mine");
  EXPECT_STREQ(record.m_pszUserName, "first");
  EXPECT_STREQ(record.m_pszNodeName, "host");
  EXPECT_STREQ(record.m_pszPortNumber, "#5");
  EXPECT_STREQ(record.m_pszPassword, "pw");
  EXPECT_EQ(record.m_nDebugLevel, 3);
  EXPECT_EQ(record.m_pszServerType, nullptr);
  // ApplyConnectAttribute returns 0 for DSN, for an empty key and for the older name node.
  EXPECT_EQ(ApplyConnectAttribute("DSN", "x", &record, 0), 0);
  EXPECT_EQ(ApplyConnectAttribute("", "x", &record, 0), 0);
  EXPECT_EQ(ApplyConnectAttribute("node", "x", &record, 0), 0);
  OmraConnection other;
  CString form;
  CEncrypt::Encrypt("hidden", &form);
  // With its last argument 1 the password value is decrypted before it is stored, so the CEncrypt
  // form of "hidden" gives "hidden".
  EXPECT_EQ(ApplyConnectAttribute("User Password", form, &other, 1), 1);
  EXPECT_STREQ(other.m_pszPassword, "hidden");
  // Empty, null and separator-only strings are accepted.
  ParseConnectString("", &other);
  ParseConnectString(nullptr, &other);
  ParseConnectString(";;=;", &other);
}

// Current names match in any case, and a level takes the leading digits of its text, so "2x" gives
// 2. Older names, a name with a leading space and a null key return 0.
TEST(ConnectionManagement, ConnectAttributesKnowTheCurrentNamesOnly) {
  OmraConnection record;
  struct Case {
    const char *key, *value;
    int recognised;
  } const cases[] = {
      {"SERVICE", "svc", 1},        {"Protocol", "SOCKETS", 1},  {"PATH", "/dict", 1},
      {"sel_test_lvl", "2x", 1},    {"DSP_DEBUG_LVL", "1", 1},   {"ipc_client_debug_lvl", "3", 1},
      {"Ipc_Server_Debug_Lvl", "4", 1}, {"user password", "first", 1}, {"USER PASSWORD", "second", 1},
      {"dispatcher", "#9", 0},      {"path_name", "/old", 0},    {"pwd", "old", 0},
      {"uid", "old", 0},            {"node", "old", 0},          {"servertype", "DOVEV", 0},
      {"port", "#1", 0},            {" user", "x", 0},           {nullptr, "x", 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(ApplyConnectAttribute(c.key, c.value, &record, 0), c.recognised) << (c.key ? c.key : "(null)");
  }
  EXPECT_STREQ(record.m_pszService, "svc");
  EXPECT_STREQ(record.m_pszProtocol, "SOCKETS");
  EXPECT_STREQ(record.m_pszDictPath, "/dict");
  // The second user password is recognised but does not replace the first.
  EXPECT_STREQ(record.m_pszPassword, "first");  // a password already there stays
  EXPECT_EQ(record.m_nSelTestLevel, 2);
  EXPECT_EQ(record.m_nDspDebug, 1);
  EXPECT_EQ(record.m_nIpcClientDebug, 3);
  EXPECT_EQ(record.m_nIpcServerDebug, 4);
  // None of the unrecognised older names set a field.
  EXPECT_EQ(record.m_pszPortNumber, nullptr);
  EXPECT_EQ(record.m_pszUserName, nullptr);
  EXPECT_EQ(record.m_pszNodeName, nullptr);
  EXPECT_EQ(record.m_pszServerType, nullptr);
}

// Both hives hold a connection named Both, with different hosts, passwords and variables, so each
// loader shows which hive it reads.
TEST(ConnectionManagement, LoadConnectInfoForTheDriver) {
  store(HKEY_CURRENT_USER, "Both", "userhost", "userpw", {{"V", "u"}});
  store(HKEY_LOCAL_MACHINE, "Both", "machinehost", "machinepw", {{"V", "m"}, {"W", "w"}});

  // A connect string wins over the name.
  OmraConnection from_string;
  // The connect string is used instead of the stored connection, so the record has the string's
  // server and no connect name.
  EXPECT_EQ(Portico_TrlLoadConnectInfo("Both", "user=u1;server=s1", &from_string), 1);
  EXPECT_STREQ(from_string.m_pszNodeName, "s1");
  EXPECT_EQ(from_string.m_pszConnectName, nullptr);

  // By name: the user's connection first, with a plain password.
  OmraConnection by_name;
  // By name, the user's hive is read first, the password comes back plain and the hive field is
  // not set.
  EXPECT_EQ(Portico_TrlLoadConnectInfo("Both", nullptr, &by_name), 1);
  EXPECT_STREQ(by_name.m_pszConnectName, "Both");
  EXPECT_STREQ(by_name.m_pszNodeName, "userhost");
  EXPECT_STREQ(by_name.m_pszPassword, "userpw");
  EXPECT_EQ(by_name.m_nEnvVarCount, 1);
  EXPECT_EQ(by_name.m_hHive, nullptr);

  // No such connection and no list to choose from: cancelled.
  OmraConnection none;
  EXPECT_EQ(Portico_TrlLoadConnectInfo("Nowhere", "", &none), 0);

  // The request: the machine's connection fills the gaps; the request's own values win.
  rpi_connect_info request;
  std::memset(&request, 0, sizeof request);
  std::strcpy(request.server, "requested");
  std::strcpy(request.variables, "V=r");
  request.debug_level = -1;
  request.select_test_level = 7;
  // TrlODBC_LoadConnectInfo fills empty request fields from the stored connection, while the
  // requested server stays. debug_level -1 is replaced by the stored 0, but select_test_level 7 is
  // kept. The stored variable W goes into the next free slot, and the request's own V is not
  // overwritten.
  EXPECT_EQ(TrlODBC_LoadConnectInfo("Both", &request), 1);
  EXPECT_STREQ(request.server, "requested");
  EXPECT_STREQ(request.user, "user");
  EXPECT_STREQ(request.password, "machinepw");
  EXPECT_STREQ(request.port, "#23341");
  EXPECT_EQ(request.debug_level, 0);
  EXPECT_EQ(request.select_test_level, 7);
  EXPECT_STREQ(request.variables, "V=r");
  EXPECT_STREQ(request.variables + 50, "W=w");

  rpi_connect_info untouched;
  std::memset(&untouched, 0x33, sizeof untouched);
  rpi_connect_info copy = untouched;
  // An unknown name returns 0 and leaves every byte of the request unchanged, checked against a
  // copy taken before the call.
  EXPECT_EQ(TrlODBC_LoadConnectInfo("Nowhere", &untouched), 0);
  EXPECT_EQ(std::memcmp(&untouched, &copy, sizeof copy), 0);
}

// LoadNamedConnection clears the record before reading: the stale node and user go, and the levels
// and the ignore flag return to 0. The connect name is not set, and a hive without the name
// returns 0.
TEST(ConnectionManagement, LoadNamedConnectionGivesEmptyFieldsForMissingValues) {
  put_sz(HKEY_LOCAL_MACHINE, kStore + "\\Sparse", "server", "host");
  OmraConnection record("stale", "stale");
  record.m_nDebugLevel = 9;
  record.m_nIgnoreVars = 1;
  ASSERT_EQ(LoadNamedConnection(HKEY_LOCAL_MACHINE, "Sparse", &record), 1);
  EXPECT_STREQ(record.m_pszNodeName, "host");
  EXPECT_EQ(record.m_pszUserName, nullptr);
  EXPECT_EQ(record.m_nDebugLevel, 0);
  EXPECT_EQ(record.m_nIgnoreVars, 0);
  EXPECT_EQ(record.m_pszConnectName, nullptr);
  EXPECT_EQ(LoadNamedConnection(HKEY_CURRENT_USER, "Sparse", &record), 0);
}

}  // namespace
