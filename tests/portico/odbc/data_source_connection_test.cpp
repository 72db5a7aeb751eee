// Connections seen as data sources, against the SQLite stores and unixODBC's own odbc.ini files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "portico.h"
#include "portico_test_support.h"
#include "test_support.h"

namespace {

using portico_test::put_sz;

// Store key path; per-connection keys are built from it as kStore + "\\" + name, as the "node"
// write below does.
const std::string kStore = PORTICO_CONNECTION_STORE;

// Copies a list of C strings that ends with a null pointer into a vector. The list must not be
// null, because the first *p is read at once. The list is not freed here, so the caller still
// closes it.
std::vector<std::string> texts(char **list) {
  std::vector<std::string> out;
  for (char **p = list; *p; ++p) out.push_back(*p);
  return out;
}

// Both hives hold a "Both" record, and the lookup then reports the machine hive. A name stored in
// neither hive gives nullptr.
TEST(DataSourceConnection, HivesOfConnectionsAndDataSources) {
  OmraConnection record("host");
  record.SetConnectName("Both");
  ASSERT_EQ(WriteConnectionKey(HKEY_CURRENT_USER, PORTICO_CONNECTION_STORE, record), ERROR_SUCCESS);
  EXPECT_EQ(FindConnectionHive("Both"), HKEY_CURRENT_USER);
  ASSERT_EQ(WriteConnectionKey(HKEY_LOCAL_MACHINE, PORTICO_CONNECTION_STORE, record), ERROR_SUCCESS);
  EXPECT_EQ(FindConnectionHive("Both"), HKEY_LOCAL_MACHINE);
  EXPECT_EQ(FindConnectionHive("Nowhere"), nullptr);

  // The user's odbc.ini decides the data source's hive.
  EXPECT_EQ(FindDataSourceHive("Mine"), HKEY_LOCAL_MACHINE);
  // A driver value under the user's ODBC.INI key moves "Mine" to the user hive. The read of
  // ODBCINI below shows that this registry write lands in unixODBC's user odbc.ini file.
  put_sz(HKEY_CURRENT_USER, "SOFTWARE\\ODBC\\ODBC.INI\\Mine", "driver", "trlodbc.dll");
  EXPECT_EQ(FindDataSourceHive("Mine"), HKEY_CURRENT_USER);
  EXPECT_NE(omra::test::read_file(std::getenv("ODBCINI")).find("[Mine]"), std::string::npos);
}

TEST(DataSourceConnection, LoadsTheConnectionBehindADataSource) {
  OmraConnection stored("host", "user", "secret");
  stored.SetConnectName("DS");
  stored.m_nSelTestLevel = 4;
  stored.AddEnvVar("A", "a", "1");
  ASSERT_EQ(WriteConnectionKey(HKEY_LOCAL_MACHINE, PORTICO_CONNECTION_STORE, stored), ERROR_SUCCESS);
  // An extra "node" value beside the stored record does not change what is loaded: the node name
  // still comes back as "host".
  put_sz(HKEY_LOCAL_MACHINE, kStore + "\\DS", "node", "older");

  OmraConnection record;
  // Set to 1 beforehand so the check below shows that loading resets it to 0.
  record.m_nIgnoreVars = 1;
  ASSERT_EQ(LoadDataSourceConnection(HKEY_LOCAL_MACHINE, "DS", &record), 1);
  EXPECT_STREQ(record.m_pszConnectName, "DS");
  EXPECT_STREQ(record.m_pszNodeName, "host");
  EXPECT_STREQ(record.m_pszPassword, "secret");
  EXPECT_EQ(record.m_nSelTestLevel, 4);
  EXPECT_EQ(record.m_nIgnoreVars, 0);
  // AddEnvVar("A", "a", "1") is listed as "A=1": only the first and third arguments appear in the
  // entry.
  EXPECT_STREQ(record.m_szEnvVars[0], "A=1");
  OmraConnection missing;
  // With no connection in the user hive the load returns 0, yet the record still takes the
  // requested name.
  EXPECT_EQ(LoadDataSourceConnection(HKEY_CURRENT_USER, "DS", &missing), 0);
  EXPECT_STREQ(missing.m_pszConnectName, "DS");
}

TEST(DataSourceConnection, EnvironmentListOfADataSource) {
  // A default variable under the machine hive; it appears in every list below until it is deleted.
  put_sz(HKEY_LOCAL_MACHINE, PORTICO_DEFAULT_VARIABLES "\\D", "Value", "dv");
  // No connection: the defaults.
  char **list = Portico_TrlODBCOpenEnvVars("Nowhere");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(texts(list), (std::vector<std::string>{"D=dv"}));
  Portico_TrlODBCCloseEnvVars(list);
  // Closing a null list is accepted.
  Portico_TrlODBCCloseEnvVars(nullptr);

  // A user data source: its user connection's variables, from the user hive.
  OmraConnection user("host");
  user.SetConnectName("Mine");
  // Ten entries of 43 characters each ("Vn=" plus 40 x's), so the list must hold all of them at
  // full length.
  for (int i = 0; i < 10; ++i) {
    std::string name = "V" + std::to_string(i);
    user.AddEnvVar(name.c_str(), "", std::string(40, 'x').c_str());
  }
  ASSERT_EQ(WriteConnectionKey(HKEY_CURRENT_USER, PORTICO_CONNECTION_STORE, user), ERROR_SUCCESS);
  put_sz(HKEY_CURRENT_USER, "SOFTWARE\\ODBC\\ODBC.INI\\Mine", "driver", "trlodbc.dll");
  list = Portico_TrlODBCOpenEnvVars("Mine");
  std::vector<std::string> got = texts(list);
  // 11 = the one default plus the ten user variables, with the default listed first.
  ASSERT_EQ(got.size(), 11u);
  EXPECT_EQ(got[0], "D=dv");
  EXPECT_EQ(got[1], "V0=" + std::string(40, 'x'));
  Portico_TrlODBCCloseEnvVars(list);

  // With nothing at all: a list holding only the null pointer.
  RegDeleteKey(HKEY_LOCAL_MACHINE, PORTICO_DEFAULT_VARIABLES "\\D");
  // A null name is accepted. With no defaults and no connection, the result is a non-null list
  // holding only the terminating null pointer.
  list = Portico_TrlODBCOpenEnvVars(nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list[0], nullptr);
  Portico_TrlODBCCloseEnvVars(list);
}

}  // namespace
