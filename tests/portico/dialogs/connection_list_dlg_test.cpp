// The connection list run as a user would through the scripted presenter: the listing and its filters,
// each connect mode with its buttons and their actions, the tabs, Add, Configure and Remove with the
// list handling and the data sources they leave in unixODBC's files.
#include "portico/dialogs/connection_list_dlg.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <memory>

#include "dialog_test_support.h"
#include "test_support.h"
#include "portico/dialogs/setup_dlg.h"
#include "odbc/data_source.h"
#include "portico/connect_info.h"
#include "portico/registry_store.h"
#include "resources/connection_list_ids.h"

namespace {

using namespace portico_test;
using omra::DialogView;
using omra::Key;

// Registry path that every helper and dialog here reads and writes, so connections stored by a
// test are the ones the dialog lists.
const char kStore[] = PORTICO_CONNECTION_STORE;

// Writes one connection key with a fixed user, port, service and protocol. server_type and
// password default to null and are handed to the setters as null. The ASSERT inside only ends this
// helper, not the calling test.
void store(HKEY hive, const char *name, const char *server, const char *server_type = nullptr,
           const char *password = nullptr) {
  OmraConnection r;
  r.SetConnectName(name);
  r.SetNodeName(server);
  r.SetUserName("alice");
  r.SetPassword(password);
  r.SetPortNumber("#23341");
  r.SetService("ntrxsrv");
  r.SetProtocol("SOCKETS");
  r.SetServerType(server_type);
  ASSERT_EQ(WriteConnectionKey(hive, kStore, r), ERROR_SUCCESS);
}

// Keeps the table's order, so comparing with an expected vector checks order as well as
// membership.
std::vector<std::string> names_of(const std::vector<OmraConnection *> &table) {
  std::vector<std::string> out;
  for (const OmraConnection *r : table) out.push_back(text(r->m_pszConnectName));
  return out;
}

std::vector<std::string> first_column(const DialogView &v) {
  std::vector<std::string> out;
  // An empty row becomes "" so that the result always has one entry per row of the list control.
  for (const auto &row : v.control(IDC_LIST_CONNECTIONS).rows) out.push_back(row.empty() ? "" : row[0]);
  return out;
}

class ConnectionListTest : public DialogTest {
 protected:
  ConnectionListTest() {
    // Clears the ODBC.INI trees in both hives so data sources left by an earlier test do not show
    // up.
    delete_tree(HKEY_LOCAL_MACHINE, "SOFTWARE\\ODBC\\ODBC.INI");
    delete_tree(HKEY_CURRENT_USER, "SOFTWARE\\ODBC\\ODBC.INI");
    // unixODBC writes the system file only when it is there, as on an installed machine.
    std::fclose(std::fopen((omra::test::temp_dir() + "/odbc.ini").c_str(), "a"));
  }
};

// Plain has no driver value, Ours and iodbc name the same driver file with different case and
// path, Theirs names another driver, and Web carries a server type.
TEST_F(ConnectionListTest, TheListingLeavesOutOtherDriversNtWebMismatchesAndExcludedNames) {
  store(HKEY_LOCAL_MACHINE, "Plain", "h1");
  store(HKEY_LOCAL_MACHINE, "Ours", "h2");
  put_sz(HKEY_LOCAL_MACHINE, std::string(kStore) + "\\Ours", "driver", "C:\\Windows\\TRLODBC.DLL");
  store(HKEY_LOCAL_MACHINE, "Theirs", "h3");
  put_sz(HKEY_LOCAL_MACHINE, std::string(kStore) + "\\Theirs", "driver", "/usr/lib/other.so");
  store(HKEY_LOCAL_MACHINE, "iodbc", "h4");
  put_sz(HKEY_LOCAL_MACHINE, std::string(kStore) + "\\iodbc", "driver", "trlodbc.dll");
  store(HKEY_LOCAL_MACHINE, "Web", "h5", "dovev");
  const char *exclude_web[] = {"Web", nullptr};
  const char *exclude_case[] = {"plain", nullptr};

  struct Case {
    const char *what;
    int mode;
    char nt_web;
    const char *const *exclusions;
    std::vector<std::string> listed;
  };
  // Every case expects names in alphabetical order even though Plain was stored before Ours.
  // Theirs and iodbc are expected in no case. Mode 666 lists as mode 0 does. Setting nt_web
  // narrows the list to Web alone. The lowercase "plain" exclusion removes nothing, so exclusions
  // must match the name exactly.
  for (const Case &c : {Case{"plain", 0, 0, nullptr, {"Ours", "Plain", "Web"}},
                        Case{"driver mode", 2, 0, nullptr, {"Ours"}},
                        Case{"nt-web", 0, 1, nullptr, {"Web"}},
                        Case{"exclusion", 666, 0, exclude_web, {"Ours", "Plain"}},
                        Case{"exclusion is exact", 0, 0, exclude_case, {"Ours", "Plain", "Web"}}}) {
    SCOPED_TRACE(c.what);
    CConnectionListDlg list("", kStore, nullptr);
    list.m_nConnectMode = c.mode;
    list.m_cNTWeb = c.nt_web;
    list.m_ppszExclusions = c.exclusions;
    list.ListCurrentHive();
    EXPECT_EQ(names_of(list.m_Connections), c.listed);
    for (const OmraConnection *r : list.m_Connections) EXPECT_EQ(r->m_hHive, HKEY_LOCAL_MACHINE);
  }
}

TEST_F(ConnectionListTest, AHiveOfMoreThanAHundredConnectionsIsListedWhole) {
  // Only a "server" value is written. Starting the names at 1000 gives all 120 names the same
  // length.
  for (int i = 0; i < 120; ++i) put_sz(HKEY_CURRENT_USER, std::string(kStore) + "\\c" + std::to_string(1000 + i), "server", "h");
  CConnectionListDlg list("", kStore, nullptr);
  list.m_hHive = HKEY_CURRENT_USER;
  list.ListCurrentHive();
  EXPECT_EQ(list.m_Connections.size(), 120u);
}

TEST_F(ConnectionListTest, EachModeLabelsItsButtonsAndGuidance) {
  struct Case {
    int mode;
    char nt_web;
    const char *help;
    const char *ok, *cancel, *help_text;
    bool help_shown, plain_guidance;
    const char *title;
  };
  // Mode 0 shows Help only when there is a help file. With nt_web set, Help appears and the title
  // changes. Modes 1 and 2 relabel the three buttons as wizard steps and switch the guidance. Mode
  // 666 keeps the Connect labels but shows Help and the other guidance even without a help file.
  for (const Case &c : {Case{0, 0, "", "&Connect", "Cl&ose", "&Help", false, true, "Server Connect"},
                        Case{0, 1, "portico.hlp", "&Connect", "Cl&ose", "&Help", true, true, "NT Web Server Connect"},
                        Case{1, 0, "", "< Back", "Next >", "Cancel", true, false, "Server Connect"},
                        Case{2, 0, "", "< Back", "Next >", "Cancel", true, false, "Server Connect"},
                        Case{666, 0, "", "&Connect", "Cl&ose", "&Help", true, false, "Server Connect"}}) {
    SCOPED_TRACE(c.mode);
    CConnectionListDlg list(c.help, kStore, nullptr);
    list.m_nConnectMode = c.mode;
    list.m_cNTWeb = c.nt_web;
    // Runs while the dialog is up, before the queued Escape closes it and lets DoModal return.
    ui.Inspect([&](const DialogView &v) {
        EXPECT_EQ(v.title, c.title);
        EXPECT_EQ(v.Text(IDOK), c.ok);
        EXPECT_EQ(v.Text(IDCANCEL), c.cancel);
        EXPECT_EQ(v.Text(IDC_LIST_HELP), c.help_text);
        EXPECT_EQ(v.Visible(IDC_LIST_HELP), c.help_shown);
        EXPECT_EQ(v.Visible(IDC_LIST_GUIDANCE_PLAIN), c.plain_guidance);
        EXPECT_EQ(v.Visible(IDC_LIST_GUIDANCE_OTHER), !c.plain_guidance);
        EXPECT_FALSE(v.Visible(IDC_LIST_IGNORE_VARIABLES));
        EXPECT_EQ(v.control(IDC_LIST_TABS).tabs, (std::vector<std::string>{"System Connections", "User Connections"}));
        EXPECT_EQ(v.control(IDC_LIST_CONNECTIONS).columns,
                  (std::vector<std::string>{"Connection Name", "Server Name", "User Name", "Port Number", "Service",
                                            "Pathname", "Protocol"}));
        EXPECT_TRUE(v.Visible(IDC_LIST_SYSTEM_DESCRIPTION));
        EXPECT_FALSE(v.Visible(IDC_LIST_USER_DESCRIPTION));
        // Only wizard mode 1 brings the dialog to the foreground.
        EXPECT_EQ(v.foreground, c.mode == 1);
      })
        .Press(Key::Escape);
    list.DoModal();
  }
}

TEST_F(ConnectionListTest, TabsSwitchHivesAndListAgain) {
  store(HKEY_LOCAL_MACHINE, "SysB", "h1");
  store(HKEY_LOCAL_MACHINE, "SysA", "h2");
  store(HKEY_CURRENT_USER, "Mine", "h3");
  CConnectionListDlg list("", kStore, nullptr);
  ui.Inspect([](const DialogView &v) {
      EXPECT_EQ(first_column(v), (std::vector<std::string>{"SysA", "SysB"}));
      // An empty pathname is shown as a single blank.
      EXPECT_EQ(v.control(IDC_LIST_CONNECTIONS).rows[0],
                (std::vector<std::string>{"SysA", "h2", "alice", "#23341", "ntrxsrv", " ", "SOCKETS"}));
    })
      .SelectTab(IDC_LIST_TABS, 1)
      .Inspect([&](const DialogView &v) {
        EXPECT_EQ(first_column(v), std::vector<std::string>{"Mine"});
        EXPECT_TRUE(v.Visible(IDC_LIST_USER_DESCRIPTION));
        EXPECT_FALSE(v.Visible(IDC_LIST_SYSTEM_DESCRIPTION));
        EXPECT_EQ(list.m_hHive, HKEY_CURRENT_USER);
        EXPECT_EQ(names_of(list.m_Connections), std::vector<std::string>{"Mine"});
      })
      .SelectTab(IDC_LIST_TABS, 0)
      .SelectTab(IDC_LIST_TABS, 0)
      .Inspect([&](const DialogView &v) {
        EXPECT_EQ(first_column(v), (std::vector<std::string>{"SysA", "SysB"}));
        EXPECT_EQ(list.m_Connections.size(), 2u);
        EXPECT_TRUE(v.Visible(IDC_LIST_SYSTEM_DESCRIPTION));
      })
      .SelectTab(IDC_LIST_TABS, 1)
      .ClickRow(IDC_LIST_CONNECTIONS, 0)
      .Click(IDOK);
  // The row clicked after switching to the user tab is what OK hands back, together with the hive
  // it came from.
  ASSERT_EQ(list.DoModal(), IDOK);
  ASSERT_NE(list.m_pCurrentConnection, nullptr);
  EXPECT_EQ(text(list.m_pCurrentConnection->m_pszConnectName), "Mine");
  EXPECT_EQ(list.m_pCurrentConnection->m_hHive, HKEY_CURRENT_USER);
}

TEST_F(ConnectionListTest, ConnectNeedsARowAndDoubleClickConnects) {
  store(HKEY_LOCAL_MACHINE, "One", "h1");
  // The driver value is set so that driver mode 2 also lists One.
  put_sz(HKEY_LOCAL_MACHINE, std::string(kStore) + "\\One", "driver", "/opt/lib/trlodbc.dll");
  for (int mode : {0, 2, 666}) {
    SCOPED_TRACE(mode);
    CConnectionListDlg list("", kStore, nullptr);
    list.m_nConnectMode = mode;
    // Enter with no row selected does not close the dialog. The Inspect that follows still finds
    // the same template, and only the double-click ends it.
    ui.Press(Key::Enter)
        .Inspect([](const DialogView &v) { EXPECT_EQ(v.template_id, 504u); })
        .DoubleClickRow(IDC_LIST_CONNECTIONS, 0);
    EXPECT_EQ(list.DoModal(), IDOK);
    ASSERT_NE(list.m_pCurrentConnection, nullptr);
    EXPECT_EQ(text(list.m_pCurrentConnection->m_pszConnectName), "One");
    EXPECT_EQ(list.m_pCurrentConnection->m_nIgnoreVars, 0);
    // -1 means no wizard step was taken, which is what the non-wizard modes leave behind.
    EXPECT_EQ(list.m_nWizardResult, -1);
  }
}

TEST_F(ConnectionListTest, WizardButtonsAreWizardSteps) {
  store(HKEY_CURRENT_USER, "One", "h1");
  // The same name is stored in both hives, so the hive of the returned record shows which tab was
  // read.
  store(HKEY_LOCAL_MACHINE, "One", "h1");
  {
    // "< Back" (Enter too), whatever the selection.
    CConnectionListDlg list("", kStore, "My Driver");
    list.m_nConnectMode = 1;
    // In wizard mode Enter maps to "< Back". It returns 2 and drops the selected row, even though
    // one was clicked.
    ui.ClickRow(IDC_LIST_CONNECTIONS, 0).Press(Key::Enter);
    EXPECT_EQ(list.DoModal(), IDCANCEL);
    EXPECT_EQ(list.m_nWizardResult, 2);
    EXPECT_EQ(list.m_pCurrentConnection, nullptr);
  }
  {
    // "Next >" (Esc too) takes the selected row along.
    CConnectionListDlg list("", kStore, nullptr);
    list.m_nConnectMode = 1;
    list.m_hHive = HKEY_CURRENT_USER;
    ui.ClickRow(IDC_LIST_CONNECTIONS, 0).Press(Key::Escape);
    EXPECT_EQ(list.DoModal(), IDCANCEL);
    EXPECT_EQ(list.m_nWizardResult, 1);
    ASSERT_NE(list.m_pCurrentConnection, nullptr);
    EXPECT_EQ(list.m_pCurrentConnection->m_hHive, HKEY_CURRENT_USER);
  }
  {
    // "Cancel" asks first; No stays, Yes leaves with 3. F1 is the same button.
    CConnectionListDlg list("", kStore, nullptr);
    list.m_nConnectMode = 1;
    // The first question is answered No, which keeps the dialog open. F1 reaches the same Cancel
    // button, and Yes to the second question closes it, hence two message boxes.
    ui.Click(IDC_LIST_HELP).Answer(IDNO).Press(Key::F1).Answer(IDYES);
    EXPECT_EQ(list.DoModal(), IDCANCEL);
    EXPECT_EQ(list.m_nWizardResult, 3);
    ASSERT_EQ(ui.MessageBoxes().size(), 2u);
    EXPECT_EQ(ui.MessageBoxes()[0].caption, "Exit Setup");
    EXPECT_EQ(ui.MessageBoxes()[0].text.substr(0, 24), "Setup is not complete. I");
    EXPECT_EQ(ui.MessageBoxes()[0].type & MB_ICONMASK, MB_ICONWARNING);
    EXPECT_EQ(ui.MessageBoxes()[0].buttons, (std::vector<int>{IDYES, IDNO}));
  }
}

TEST_F(ConnectionListTest, HelpAndF1OpenTheHelpFileAtTheListsContext) {
  CConnectionListDlg list("portico.hlp", kStore, nullptr);
  // With a help file and mode 0, both the Help button and F1 open help. Escape then closes the
  // dialog.
  ui.Click(IDC_LIST_HELP).Press(Key::F1).Press(Key::Escape);
  EXPECT_EQ(list.DoModal(), IDCANCEL);
  ASSERT_EQ(ui.HelpCalls().size(), 2u);
  for (const omra::HelpCall &call : ui.HelpCalls()) {
    EXPECT_EQ(call.file, "portico.hlp");
    EXPECT_EQ(call.command, HELP_CONTEXT);
    // The context passed to help is the same number as the list dialog's template id checked
    // earlier.
    EXPECT_EQ(call.data, 504u);
  }
}

TEST_F(ConnectionListTest, AddSelectsTheNewRowAndRegistersItsDataSourceInTheTabsHive) {
  store(HKEY_CURRENT_USER, "Alpha", "h1");
  store(HKEY_CURRENT_USER, "Zulu", "h2");
  CConnectionListDlg list("", kStore, nullptr);
  // Row 1 (Zulu) is remembered before Add. The new row is inserted in name order and becomes
  // selected and focused at index 1, between Alpha and Zulu.
  ui.SelectTab(IDC_LIST_TABS, 1)
      .ClickRow(IDC_LIST_CONNECTIONS, 1)
      .Click(IDC_LIST_ADD)
      .Inspect([](const DialogView &v) { EXPECT_EQ(v.title, "Trelio Zentrix Setup"); })
      .Type(IDC_SETUP_NAME, "Middle")
      .Type(IDC_SETUP_SERVER, "db.example")
      .Click(IDOK)
      .Inspect([](const DialogView &v) {
        const omra::ControlView &rows = v.control(IDC_LIST_CONNECTIONS);
        EXPECT_EQ(first_column(v), (std::vector<std::string>{"Alpha", "Middle", "Zulu"}));
        EXPECT_EQ(rows.selected_row, 1);
        EXPECT_EQ(rows.focused_row, 1);
        EXPECT_TRUE(rows.focused);
      })
      // A cancelled Add keeps the remembered row.
      .ClickRow(IDC_LIST_CONNECTIONS, 2)
      .Click(IDC_LIST_ADD)
      .Click(IDCANCEL)
      .Inspect([](const DialogView &v) { EXPECT_EQ(v.control(IDC_LIST_CONNECTIONS).selected_row, 2); })
      .Press(Key::Escape);
  list.DoModal();
  EXPECT_TRUE(connection_exists(HKEY_CURRENT_USER, "Middle"));
  StoredConnection stored;
  ASSERT_TRUE(ReadStoredConnection(HKEY_CURRENT_USER, kStore, "Middle", &stored));
  // Only name and server were typed, so protocol, port and service come from the setup dialog's
  // presets.
  EXPECT_STREQ(stored.text[PORTICO_FIELD_PROTOCOL], "SOCKETS");
  EXPECT_STREQ(stored.text[PORTICO_FIELD_PORT_NUMBER], "#23341");
  EXPECT_STREQ(stored.text[PORTICO_FIELD_SERVICE], "ntrxsrv");
  // The user tab was active, so the data source lands in the user list (false) and not in the
  // system list (true).
  EXPECT_NE(odbcinst_sources(false).find("[Middle]"), std::string::npos);
  EXPECT_EQ(odbcinst_sources(true).find("[Middle]"), std::string::npos);
}

TEST_F(ConnectionListTest, AnAddThatCannotBeRegisteredStoresNothing) {
  // The user's odbc.ini cannot be written: a directory stands where the file would be.
  std::string user_ini = std::getenv("ODBCINI");
  std::remove(user_ini.c_str());
  ASSERT_EQ(mkdir(user_ini.c_str(), 0700), 0);
  CConnectionListDlg list("", kStore, nullptr);
  ui.SelectTab(IDC_LIST_TABS, 1)
      .Click(IDC_LIST_ADD)
      .Type(IDC_SETUP_NAME, "Nowhere")
      .Type(IDC_SETUP_SERVER, "db.example")
      .Click(IDOK)
      .Inspect([](const DialogView &v) { EXPECT_TRUE(v.control(IDC_LIST_CONNECTIONS).rows.empty()); })
      .Press(Key::Escape);
  list.DoModal();
  // When registration fails, the connection key is not kept either, and the list stays empty.
  EXPECT_FALSE(connection_exists(HKEY_CURRENT_USER, "Nowhere"));
  EXPECT_TRUE(list.m_Connections.empty());
  // Removes the directory so the user's ini path can be created again.
  rmdir(user_ini.c_str());
}

TEST_F(ConnectionListTest, ConfigureRenamesTheConnectionItsVariablesAndItsDataSource) {
  store(HKEY_LOCAL_MACHINE, "Old", "h1");
  store(HKEY_LOCAL_MACHINE, "Middle", "h2");
  // A user variable under Old, which the rename has to carry over to the new key.
  put_sz(HKEY_LOCAL_MACHINE, std::string(kStore) + "\\Old\\User Variables\\LANG", "Value", "fr");
  put_sz(HKEY_LOCAL_MACHINE, std::string(kStore) + "\\Old", "node", "legacy");
  // Registers Old as a system data source beforehand, so the rename has an entry in the system
  // list to move. 1 is success.
  ASSERT_EQ(portico::detail::RegisterDataSource(HKEY_LOCAL_MACHINE, "Old", "TRLODBC (English) Driver 32"), 1);
  CConnectionListDlg list("", kStore, nullptr);
  // The list is Middle then Old, so row 1 is Old.
  ui.Click(IDC_LIST_CONFIGURE)  // no row: nothing happens
      .ClickRow(IDC_LIST_CONNECTIONS, 1)
      .Click(IDC_LIST_CONFIGURE)
      .Inspect([](const DialogView &v) { EXPECT_EQ(v.Text(IDC_SETUP_NAME), "Old"); })
      .Type(IDC_SETUP_NAME, "Alpha")
      .Click(IDOK)
      .Inspect([](const DialogView &v) {
        const omra::ControlView &rows = v.control(IDC_LIST_CONNECTIONS);
        std::vector<std::string> names = first_column(v);
        ASSERT_EQ(names.size(), 2u);
        ASSERT_GE(rows.selected_row, 0);
        // After the rename, the selection follows the renamed row wherever its new name sorts.
        EXPECT_EQ(names[rows.selected_row], "Alpha");
        EXPECT_TRUE(rows.focused);
      })
      .Press(Key::Escape);
  list.DoModal();
  EXPECT_EQ(list.m_nResult, 1);
  EXPECT_FALSE(connection_exists(HKEY_LOCAL_MACHINE, "Old"));
  EXPECT_TRUE(connection_exists(HKEY_LOCAL_MACHINE, "Alpha"));
  CConnectInfo variables;
  // The variables are read under the new name. Finding LANG there shows they moved with the key.
  LoadConnectionVariables(HKEY_LOCAL_MACHINE, "Alpha", variables, kStore);
  EXPECT_EQ(variables.FindVariable("LANG"), 0);
  std::string listed = odbcinst_sources(true);
  EXPECT_EQ(listed.find("[Old]"), std::string::npos) << listed;
  EXPECT_NE(listed.find("[Alpha]"), std::string::npos) << listed;
}

TEST_F(ConnectionListTest, RemoveTakesTheLastRowAndSelectsTheNewLast) {
  store(HKEY_LOCAL_MACHINE, "A", "h1");
  store(HKEY_LOCAL_MACHINE, "B", "h2");
  store(HKEY_LOCAL_MACHINE, "C", "h3");
  ASSERT_EQ(portico::detail::RegisterDataSource(HKEY_LOCAL_MACHINE, "C", "TRLODBC (English) Driver 32"), 1);
  CConnectionListDlg list("", kStore, nullptr);
  // Removing C, the last row, moves the selection to the new last row, B at index 1. Removing A
  // then leaves B selected at 0.
  ui.Click(IDC_LIST_REMOVE)  // no row: nothing happens
      .ClickRow(IDC_LIST_CONNECTIONS, 2)
      .Click(IDC_LIST_REMOVE)
      .Inspect([](const DialogView &v) {
        EXPECT_EQ(first_column(v), (std::vector<std::string>{"A", "B"}));
        EXPECT_EQ(v.control(IDC_LIST_CONNECTIONS).selected_row, 1);
        EXPECT_TRUE(v.control(IDC_LIST_CONNECTIONS).focused);
      })
      .ClickRow(IDC_LIST_CONNECTIONS, 0)
      .Click(IDC_LIST_REMOVE)
      .Inspect([](const DialogView &v) {
        EXPECT_EQ(first_column(v), std::vector<std::string>{"B"});
        EXPECT_EQ(v.control(IDC_LIST_CONNECTIONS).selected_row, 0);
      })
      .Press(Key::Escape);
  list.DoModal();
  // Removal asks nothing: no message box was shown.
  EXPECT_TRUE(ui.MessageBoxes().empty());
  EXPECT_FALSE(connection_exists(HKEY_LOCAL_MACHINE, "A"));
  EXPECT_FALSE(connection_exists(HKEY_LOCAL_MACHINE, "C"));
  EXPECT_TRUE(connection_exists(HKEY_LOCAL_MACHINE, "B"));
  // C had a registered system data source, and removing the connection takes that entry out too.
  EXPECT_EQ(odbcinst_sources(true).find("[C]"), std::string::npos);
  EXPECT_EQ(names_of(list.m_Connections), std::vector<std::string>{"B"});
}

}  // namespace
