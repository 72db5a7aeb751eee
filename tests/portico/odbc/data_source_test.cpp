// The data-source side against the real unixODBC: the installer's hive found by its probe, the entries
// Portico writes itself, and the removal export. ODBCINI and ODBCSYSINI point into the test's folder.
#include "odbc/data_source.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "omraplatform/registry.h"
#include "omrautils/reg_utils.h"
#include "portico/data_sources.h"
#include "scripted_ui.h"
#include "portico_test_support.h"
#include "test_support.h"

// unixODBC's installer calls the tests use to set the scene (its header clashes with the framework's
// window types).
extern "C" {
int SQLSetConfigMode(unsigned short mode);
int SQLWriteDSNToIni(const char *dsn, const char *driver);
}

namespace {

typedef unsigned short UWORD;
constexpr UWORD ODBC_BOTH_DSN = 0, ODBC_USER_DSN = 1, ODBC_SYSTEM_DSN = 2;

using omra::test::read_file;
using portico_test::connection_exists;
using portico_test::odbcinst_sources;
using portico::detail::ProbeInstallerHive;
using portico::detail::RegisterDataSource;
using portico::detail::UnregisterDataSource;

std::string user_ini() { return omra::test::temp_dir() + "/user-odbc.ini"; }
std::string system_ini() { return omra::test::temp_dir() + "/odbc.ini"; }

void write_connection(HKEY hive, const std::string &name, bool with_variables) {
  CString server = "host1";
  std::string key = "SOFTWARE\\OMRA\\Connection Names\\" + name;
  ASSERT_TRUE(COmraRegUtils::PutRegistryStringData(hive, key.c_str(), "server", &server));
  if (with_variables) {
    CString value = "v";
    ASSERT_TRUE(COmraRegUtils::PutRegistryStringData(hive, (key + "\\User Variables\\A").c_str(), "value", &value));
  }
}

class InstallerProbe : public omra::test::ScriptedUi {};

TEST_F(InstallerProbe, FindsTheHiveTheInstallerIsSetToAndLeavesNoProbe) {
  struct Case {
    UWORD mode;
    HKEY expected;
  };
  for (Case c : {Case{ODBC_BOTH_DSN, HKEY_CURRENT_USER}, Case{ODBC_USER_DSN, HKEY_CURRENT_USER},
                 Case{ODBC_SYSTEM_DSN, HKEY_LOCAL_MACHINE}}) {
    SCOPED_TRACE(c.mode);
    ASSERT_TRUE(SQLSetConfigMode(c.mode));
    EXPECT_EQ(ProbeInstallerHive(), c.expected);
    EXPECT_EQ(read_file(user_ini()).find("@@@"), std::string::npos);
    EXPECT_EQ(read_file(system_ini()).find("@@@"), std::string::npos);
  }
  SQLSetConfigMode(ODBC_BOTH_DSN);
  EXPECT_TRUE(ui.MessageBoxes().empty());
}

TEST_F(InstallerProbe, AProbeLeftBehindInTheOtherHiveDoesNotMislead) {
  // An interrupted run left "@@@" in the system file; the installer writes user data sources.
  ASSERT_TRUE(COmraRegUtils::CreateRegistryKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\ODBC\\ODBC.INI\\@@@"));
  CString probe = "@@@";
  ASSERT_TRUE(COmraRegUtils::PutRegistryStringData(HKEY_LOCAL_MACHINE, "SOFTWARE\\ODBC\\ODBC.INI\\@@@", "@@@", &probe));
  ASSERT_NE(read_file(system_ini()).find("@@@"), std::string::npos);
  ASSERT_TRUE(SQLSetConfigMode(ODBC_USER_DSN));
  EXPECT_EQ(ProbeInstallerHive(), HKEY_CURRENT_USER);
  SQLSetConfigMode(ODBC_BOTH_DSN);
  EXPECT_EQ(read_file(user_ini()).find("@@@"), std::string::npos);
  EXPECT_EQ(read_file(system_ini()).find("@@@"), std::string::npos);
}

class DataSourceEntries : public omra::test::ScriptedUi {};

TEST_F(DataSourceEntries, RegisterAndUnregisterInEachHive) {
  // One driver description registered with its driver file, one not.
  CString driver = "/opt/trelio/lib/libtrlodbc.so";
  ASSERT_TRUE(COmraRegUtils::PutRegistryStringData(HKEY_LOCAL_MACHINE, "SOFTWARE\\ODBC\\ODBCINST.INI\\Registered Driver",
                                                   "driver", &driver));
  struct Case {
    HKEY hive;
    const char *description;
    const char *driver_file;
  };
  for (Case c : {Case{HKEY_CURRENT_USER, "Registered Driver", "/opt/trelio/lib/libtrlodbc.so"},
                 Case{HKEY_LOCAL_MACHINE, "TRLODBC (English) Driver 32", "trlodbc.dll"}}) {
    bool system = c.hive == HKEY_LOCAL_MACHINE;
    SCOPED_TRACE(system ? "system" : "user");
    ASSERT_EQ(RegisterDataSource(c.hive, "Sales", c.description), 1);
    CString text;
    EXPECT_TRUE(COmraRegUtils::GetRegistryStringData(c.hive, "SOFTWARE\\ODBC\\ODBC.INI\\Sales", "driver", &text));
    EXPECT_STREQ(text, c.driver_file);
    EXPECT_TRUE(COmraRegUtils::GetRegistryStringData(c.hive, "SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources", "Sales",
                                                     &text));
    EXPECT_STREQ(text, c.description);
    EXPECT_NE(odbcinst_sources(system).find("[Sales]"), std::string::npos) << odbcinst_sources(system);
    EXPECT_EQ(odbcinst_sources(!system).find("[Sales]"), std::string::npos);

    EXPECT_EQ(UnregisterDataSource(c.hive, "Sales"), 1);
    EXPECT_EQ(odbcinst_sources(system).find("[Sales]"), std::string::npos);
    EXPECT_FALSE(COmraRegUtils::GetRegistryStringData(c.hive, "SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources", "Sales",
                                                      &text));
    // Nothing left to unregister.
    EXPECT_EQ(UnregisterDataSource(c.hive, "Sales"), 0);
  }
}

class RemoveExport : public omra::test::ScriptedUi {};

TEST_F(RemoveExport, RemovesTheDataSourceAndTheConnectionOfTheMachineHiveFirst) {
  // unixODBC writes into the system file only when it is there, as it is on an installed machine.
  std::fclose(std::fopen(system_ini().c_str(), "w"));
  ASSERT_TRUE(SQLSetConfigMode(ODBC_SYSTEM_DSN));
  ASSERT_TRUE(SQLWriteDSNToIni("Both", "TRLODBC (English) Driver 32"));
  SQLSetConfigMode(ODBC_BOTH_DSN);
  write_connection(HKEY_LOCAL_MACHINE, "Both", true);
  write_connection(HKEY_CURRENT_USER, "Both", false);

  ASSERT_TRUE(SQLSetConfigMode(ODBC_SYSTEM_DSN));
  EXPECT_EQ(Portico_TrlODBCRemoveDSN(nullptr, "Both"), 1);
  SQLSetConfigMode(ODBC_BOTH_DSN);
  EXPECT_EQ(odbcinst_sources(true).find("[Both]"), std::string::npos);
  EXPECT_FALSE(connection_exists(HKEY_LOCAL_MACHINE, "Both"));
  EXPECT_TRUE(connection_exists(HKEY_CURRENT_USER, "Both"));

  // The user connection has no variables; it goes all the same.
  ASSERT_TRUE(SQLWriteDSNToIni("Both", "TRLODBC (English) Driver 32"));
  EXPECT_EQ(Portico_TrlODBCRemoveDSN(nullptr, "Both"), 1);
  EXPECT_FALSE(connection_exists(HKEY_CURRENT_USER, "Both"));
  EXPECT_EQ(odbcinst_sources(false).find("[Both]"), std::string::npos);
}

TEST_F(RemoveExport, AnEmptyNameGivesZeroWithoutTheInstaller) {
  // The installer cannot be loaded here: calling it would show a message box, which the scripted
  // presenter would report as unanswered.
  setenv("OMRA_ODBCINST_LIBRARY", "libomra-no-such-installer.so", 1);
  EXPECT_EQ(Portico_TrlODBCRemoveDSN(nullptr, ""), 0);
  EXPECT_EQ(Portico_TrlODBCRemoveDSN(nullptr, nullptr), 0);
  EXPECT_TRUE(ui.MessageBoxes().empty());
}

TEST_F(RemoveExport, ANameWithoutConnectionGivesZero) {
  ASSERT_TRUE(SQLWriteDSNToIni("Lonely", "TRLODBC (English) Driver 32"));
  EXPECT_EQ(Portico_TrlODBCRemoveDSN(nullptr, "Lonely"), 0);
  EXPECT_EQ(odbcinst_sources(false).find("[Lonely]"), std::string::npos);
}

// Each of these tests runs in a process of its own (CTest), so the installer binding loads what the
// test names on its first call.
class WithoutInstaller : public omra::test::ScriptedUi {};

TEST_F(WithoutInstaller, EveryCallFailsAndTheUserIsToldOnce) {
  setenv("OMRA_ODBCINST_LIBRARY", "libomra-no-such-installer.so", 1);
  write_connection(HKEY_CURRENT_USER, "Kept", false);
  ui.Answer(IDOK);
  EXPECT_EQ(Portico_TrlODBCRemoveDSN(nullptr, "Kept"), 0);
  EXPECT_EQ(Portico_TrlODBCRemoveDSN(nullptr, "Kept"), 0);
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_NE(ui.MessageBoxes()[0].text.find("libomra-no-such-installer.so could not be loaded"), std::string::npos)
      << ui.MessageBoxes()[0].text;
  EXPECT_TRUE(connection_exists(HKEY_CURRENT_USER, "Kept"));
  // The probe cannot be written either: the hive cannot be told and the machine hive is used.
  ui.Answer(IDOK);
  EXPECT_EQ(ProbeInstallerHive(), HKEY_LOCAL_MACHINE);
  ASSERT_EQ(ui.MessageBoxes().size(), 2u);
  EXPECT_EQ(ui.MessageBoxes()[1].text, "Trelio Portico: ODBC driver not responding!");
}

TEST_F(WithoutInstaller, ALibraryWithoutTheFunctionsFailsEachCallWithItsName) {
  setenv("OMRA_ODBCINST_LIBRARY", "libm.so.6", 1);
  write_connection(HKEY_CURRENT_USER, "Kept", false);
  ui.Answer(IDOK);
  EXPECT_EQ(Portico_TrlODBCRemoveDSN(nullptr, "Kept"), 0);
  EXPECT_EQ(Portico_TrlODBCRemoveDSN(nullptr, "Kept"), 0);
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_NE(ui.MessageBoxes()[0].text.find("has no function SQLRemoveDSNFromIni"), std::string::npos);
  EXPECT_TRUE(connection_exists(HKEY_CURRENT_USER, "Kept"));
}

}  // namespace
