// The three data-source exports against the real unixODBC, in the hive the installer is set to: the
// connection key and the data source go and come together, and nothing is left half-written.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#include "dialog_test_support.h"
#include "test_support.h"
#include "portico/connect_info.h"
#include "portico/data_sources.h"
#include "portico/registry_store.h"

extern "C" {
int SQLSetConfigMode(unsigned short mode);
int SQLWriteDSNToIni(const char *dsn, const char *driver);
}

namespace {

using namespace portico_test;
using omra::DialogView;

const char kStore[] = PORTICO_CONNECTION_STORE;
const char kDriver[] = "TRLODBC (English) Driver 32";
constexpr unsigned short kBoth = 0, kUser = 1, kSystem = 2;

bool no_probe_left() {
  std::string files = omra::test::read_file(std::getenv("ODBCINI")) +
                      omra::test::read_file(omra::test::temp_dir() + "/odbc.ini");
  return files.find("@@@") == std::string::npos;
}

class DataSourceExports : public DialogTest {
 protected:
  DataSourceExports() { std::fclose(std::fopen((omra::test::temp_dir() + "/odbc.ini").c_str(), "a")); }
  ~DataSourceExports() override { SQLSetConfigMode(kBoth); }
};

TEST_F(DataSourceExports, AddConfigureRemoveInTheInstallersHive) {
  for (unsigned short mode : {kUser, kSystem}) {
    bool system = mode == kSystem;
    HKEY hive = system ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    HKEY other = system ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    SCOPED_TRACE(system ? "system" : "user");
    ASSERT_TRUE(SQLSetConfigMode(mode));

    char name[PORTICO_DSN_NAME_BUFFER];
    std::memset(name, 'x', sizeof name);
    ui.Inspect([](const DialogView &v) {
        EXPECT_EQ(v.title, "Trelio Zentrix Setup");
        EXPECT_FALSE(v.Visible(IDC_SETUP_HELP));  // the driver is not registered: no help file
      })
        .Type(IDC_SETUP_NAME, "Sales")
        .Type(IDC_SETUP_SERVER, "db.example")
        .Click(IDC_SETUP_VARIABLES)
        .Click(IDCANCEL)
        .Click(IDOK);
    ASSERT_EQ(Portico_TrlODBCAddDSN(nullptr, name), 1);
    EXPECT_STREQ(name, "Sales");
    EXPECT_NE(odbcinst_sources(system).find("[Sales]"), std::string::npos);
    EXPECT_EQ(odbcinst_sources(!system).find("[Sales]"), std::string::npos);
    EXPECT_TRUE(connection_exists(hive, "Sales"));
    EXPECT_FALSE(connection_exists(other, "Sales"));
    EXPECT_TRUE(no_probe_left());

    // A variable to carry along, then a rename.
    put_sz(hive, std::string(kStore) + "\\Sales\\User Variables\\LANG", "Value", "fr");
    ui.Inspect([](const DialogView &v) { EXPECT_EQ(v.Text(IDC_SETUP_NAME), "Sales"); })
        .Type(IDC_SETUP_NAME, "Sales 2")
        .Click(IDOK);
    EXPECT_EQ(Portico_TrlODBCConfigDSN(kDriver, "Sales"), 1);
    std::string listed = odbcinst_sources(system);
    EXPECT_EQ(listed.find("[Sales]"), std::string::npos) << listed;
    EXPECT_NE(listed.find("[Sales 2]"), std::string::npos) << listed;
    EXPECT_FALSE(connection_exists(hive, "Sales"));
    EXPECT_TRUE(connection_exists(hive, "Sales 2"));
    CConnectInfo variables;
    LoadConnectionVariables(hive, "Sales 2", variables, kStore);
    ASSERT_EQ(variables.FindVariable("LANG"), 0);
    EXPECT_TRUE(no_probe_left());

    // Configure of a name that is not there: no dialog.
    EXPECT_EQ(Portico_TrlODBCConfigDSN(kDriver, "Sales"), 0);

    EXPECT_EQ(Portico_TrlODBCRemoveDSN(nullptr, "Sales 2"), 1);
    EXPECT_EQ(odbcinst_sources(system).find("[Sales 2]"), std::string::npos);
    EXPECT_FALSE(connection_exists(hive, "Sales 2"));
    EXPECT_TRUE(no_probe_left());
  }
  EXPECT_TRUE(ui.MessageBoxes().empty());
}

TEST_F(DataSourceExports, ConfigureWithoutChangeDropsTheOlderValueNames) {
  ASSERT_TRUE(SQLSetConfigMode(kUser));
  ASSERT_TRUE(SQLWriteDSNToIni("Kept", kDriver));
  put_sz(HKEY_CURRENT_USER, std::string(kStore) + "\\Kept", "server", "h1");
  put_sz(HKEY_CURRENT_USER, std::string(kStore) + "\\Kept", "uid", "old-user");
  put_sz(HKEY_CURRENT_USER, std::string(kStore) + "\\Kept", "dispatcher", "#1");
  ui.Inspect([](const DialogView &v) { EXPECT_EQ(v.Text(IDC_SETUP_USER), "old-user"); }).Click(IDOK);
  EXPECT_EQ(Portico_TrlODBCConfigDSN(kDriver, "Kept"), 1);
  StoredConnection stored;
  ASSERT_TRUE(ReadStoredConnection(HKEY_CURRENT_USER, kStore, "Kept", &stored));
  EXPECT_STREQ(stored.text[PORTICO_FIELD_USER], "old-user");
  CString value;
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, (std::string(kStore) + "\\Kept").c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueEx(key, "uid", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueEx(key, "dispatcher", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
  EXPECT_NE(odbcinst_sources(false).find("[Kept]"), std::string::npos);
}

TEST_F(DataSourceExports, TheSetupDialogRefusesWhatTheStoreOrOdbcIniCannotKeep) {
  ASSERT_TRUE(SQLSetConfigMode(kUser));
  // Each refusal keeps the dialog open with the rule's own words; the name the user then gives is the
  // one odbc.ini and the store both hold.
  char name[PORTICO_DSN_NAME_BUFFER] = {0};
  ui.Type(IDC_SETUP_NAME, " Sp")
      .Type(IDC_SETUP_SERVER, "db.example")
      .Click(IDOK)
      .Answer(IDOK)
      .Type(IDC_SETUP_NAME, "ODBC Data Sources")
      .Click(IDOK)
      .Answer(IDOK)
      .Type(IDC_SETUP_NAME, "Bad]Name")
      .Click(IDOK)
      .Answer(IDOK)
      .Type(IDC_SETUP_NAME, "Sp")
      .Type(IDC_SETUP_SERVER, "db\nmore")
      .Click(IDOK)
      .Answer(IDOK)
      .Inspect([](const DialogView &v) { EXPECT_TRUE(v.Focused(IDC_SETUP_SERVER)); })
      .Type(IDC_SETUP_SERVER, "db.example")
      .Click(IDOK);
  ASSERT_EQ(Portico_TrlODBCAddDSN(kDriver, name), 1);
  EXPECT_EQ(messages(), (std::vector<std::string>{
                            "\" Sp\" cannot name a connection: it begins or ends with a blank",
                            "\"ODBC Data Sources\" cannot name a connection: unixODBC keeps this name for itself",
                            "\"Bad]Name\" cannot name a connection: it holds [, ] or =, which odbc.ini cannot keep in a name",
                            "server holds a control character: \"db\\nmore\"",
                        }));
  EXPECT_STREQ(name, "Sp");
  EXPECT_TRUE(connection_exists(HKEY_CURRENT_USER, "Sp"));
  EXPECT_FALSE(connection_exists(HKEY_CURRENT_USER, " Sp"));
  EXPECT_NE(omra::test::read_file(std::getenv("ODBCINI")).find("[Sp]"), std::string::npos);
  EXPECT_TRUE(no_probe_left());
}

TEST_F(DataSourceExports, TheNameBufferNeverReceivesMoreThanItsWidth) {
  ASSERT_TRUE(SQLSetConfigMode(kUser));
  struct Guarded {
    char name[PORTICO_DSN_NAME_BUFFER];
    char guard[16];
  } buffer;
  std::memset(&buffer, '#', sizeof buffer);
  std::string longest(PORTICO_DSN_NAME_BUFFER - 1, 'n');
  // unixODBC refuses data-source names longer than 32 characters, so this Add fails at the installer;
  // the buffer holds the name all the same, and nothing beyond it was written.
  ui.Type(IDC_SETUP_NAME, longest).Type(IDC_SETUP_SERVER, "db.example").Click(IDOK);
  EXPECT_EQ(Portico_TrlODBCAddDSN(kDriver, buffer.name), 0);
  EXPECT_EQ(std::string(buffer.name), longest);
  EXPECT_EQ(std::string(buffer.guard, sizeof buffer.guard), std::string(sizeof buffer.guard, '#'));
  EXPECT_FALSE(connection_exists(HKEY_CURRENT_USER, longest));

  // One character more could not be listed: the Setup dialog refuses it; nothing stored, the buffer
  // untouched.
  std::memset(&buffer, '#', sizeof buffer);
  ui.Type(IDC_SETUP_NAME, longest + "n").Type(IDC_SETUP_SERVER, "db.example").Click(IDOK).Answer(IDOK).Click(IDCANCEL);
  EXPECT_EQ(Portico_TrlODBCAddDSN(kDriver, buffer.name), 0);
  EXPECT_EQ(std::string(buffer.guard, sizeof buffer.guard), std::string(sizeof buffer.guard, '#'));
  EXPECT_EQ(buffer.name[0], '#');
  EXPECT_FALSE(connection_exists(HKEY_CURRENT_USER, longest + "n"));
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find("cannot name a connection: it is longer than 127 characters"), std::string::npos);
}

TEST_F(DataSourceExports, TheHelpFileLiesBesideTheRegisteredDriver) {
  ASSERT_TRUE(SQLSetConfigMode(kUser));
  put_sz(HKEY_LOCAL_MACHINE, std::string("SOFTWARE\\ODBC\\ODBCINST.INI\\") + kDriver, "Driver",
         "/opt/trelio/lib/libtrlodbc.so");
  char name[PORTICO_DSN_NAME_BUFFER] = {0};
  ui.Click(IDC_SETUP_HELP).Type(IDC_SETUP_NAME, "Helped").Type(IDC_SETUP_SERVER, "db.example").Click(IDOK);
  ASSERT_EQ(Portico_TrlODBCAddDSN(kDriver, name), 1);
  ASSERT_EQ(ui.HelpCalls().size(), 1u);
  EXPECT_EQ(ui.HelpCalls()[0].file, "/opt/trelio/lib/trlodbc.hlp");
  EXPECT_EQ(ui.HelpCalls()[0].data, 507u);
  // Configure names the help file without a folder.
  ui.Click(IDC_SETUP_HELP).Click(IDCANCEL);
  EXPECT_EQ(Portico_TrlODBCConfigDSN(kDriver, "Helped"), 0);
  ASSERT_EQ(ui.HelpCalls().size(), 2u);
  EXPECT_EQ(ui.HelpCalls()[1].file, "trlodbc.hlp");
}

// Runs in a process of its own (CTest): the installer binding loads what the test names on first use.
TEST_F(DataSourceExports, WithoutTheInstallerAnAddStoresNothingAndSaysWhy) {
  setenv("OMRA_ODBCINST_LIBRARY", "libomra-no-such-installer.so", 1);
  char name[PORTICO_DSN_NAME_BUFFER] = {0};
  ui.Answer(IDOK)  // the installer library cannot be loaded
      .Answer(IDOK)  // so the probe finds nothing
      .Type(IDC_SETUP_NAME, "Orphan")
      .Type(IDC_SETUP_SERVER, "db.example")
      .Click(IDOK);
  EXPECT_EQ(Portico_TrlODBCAddDSN(kDriver, name), 0);
  ASSERT_EQ(messages().size(), 2u);
  EXPECT_NE(messages()[0].find("could not be loaded"), std::string::npos) << messages()[0];
  EXPECT_EQ(messages()[1], "Trelio Portico: ODBC driver not responding!");
  EXPECT_FALSE(connection_exists(HKEY_LOCAL_MACHINE, "Orphan"));
  EXPECT_FALSE(connection_exists(HKEY_CURRENT_USER, "Orphan"));
  // Configure and Remove fail as cleanly, without telling the same thing again.
  ui.Answer(IDOK);
  EXPECT_EQ(Portico_TrlODBCConfigDSN(kDriver, "Orphan"), 0);
  EXPECT_EQ(Portico_TrlODBCRemoveDSN(nullptr, "Orphan"), 0);
  EXPECT_EQ(messages().size(), 3u);  // the probe's own message once more
}

}  // namespace
