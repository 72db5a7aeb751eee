// OmraConnect end to end with real stores: the list is shown, the user picks a connection, and the info
// comes back with its variables, its password plain or scrambled, and the login prompt only where a
// password is missing and the mode asks for one.
#include <algorithm>

#include "dialog_test_support.h"
#include "omrautils/encrypt.h"
#include "portico/connect.h"
#include "portico/connection_list.h"
#include "portico/management.h"
#include "portico/registry_store.h"
#include "resources/connection_list_ids.h"

namespace {

using namespace portico_test;
using omra::DialogView;
using omra::Key;

// Every test here writes and reads records under this key. The fixture empties it before each
// test.
const char kStore[] = PORTICO_CONNECTION_STORE;

// Writes one sample record to the machine hive with the given password (nullptr means none) and
// one variable, LANG=fr.
void store(const char *name, const char *password) {
  OmraConnection r;
  fill_sample_record(r, name, "db.example", password);
  r.AddEnvVar("LANG", "language", "fr");
  ASSERT_EQ(WriteConnectionKey(HKEY_LOCAL_MACHINE, kStore, r), ERROR_SUCCESS);
}

using OmraConnectTest = DialogTest;

// The third argument 1 asks for a scrambled password. The picked record replaces what info held
// before, such as the server "left over". The hive is recorded as the machine hive, and the
// module's connect state marks the connection as current and pending save.
TEST_F(OmraConnectTest, AStoredPasswordComesBackScrambledWithoutPrompt) {
  store("Keyed", "secret");
  CConnectInfo info;
  info.m_strServer = "left over";
  ui.DoubleClickRow(IDC_LIST_CONNECTIONS, 0);
  EXPECT_EQ(OmraConnect(info, "", 1, 0, nullptr, 0), 1);
  EXPECT_EQ(ui.Closed().size(), 1u);  // the list only: no login prompt
  EXPECT_STREQ(info.m_strConnectName, "Keyed");
  EXPECT_STREQ(info.m_strServer, "db.example");
  // Scrambled, "secret" takes 50 characters, and decrypting gives it back.
  EXPECT_EQ(info.m_strPassword.GetLength(), 50);
  CString plain;
  CEncrypt::Decrypt(info.m_strPassword, &plain);
  EXPECT_STREQ(plain, "secret");
  EXPECT_STREQ(info.m_strPath, "/data/dict");
  EXPECT_EQ(info.m_nIgnoreVars, 0);
  EXPECT_EQ(info.m_hHive, HKEY_LOCAL_MACHINE);
  ASSERT_EQ(info.FindVariable("LANG"), 0);
  PorticoConnectState &state = PorticoGetConnectState();
  EXPECT_EQ(state.connected, 1);
  EXPECT_STREQ(state.last_connect.m_strConnectName, "Keyed");
  EXPECT_STREQ(state.pending_save.m_strConnectName, "Keyed");

  // Without the scramble flag the password comes back as stored.
  ui.DoubleClickRow(IDC_LIST_CONNECTIONS, 0);
  // With the scramble flag at 0, the same record hands back "secret" as plain text.
  EXPECT_EQ(OmraConnect(info, "", 0, 0, nullptr, 0), 1);
  EXPECT_STREQ(info.m_strPassword, "secret");
}

// The record is stored with no password. In mode 0 the login prompt (IDD_LOGIN) follows the list,
// and a typed password is scrambled like a stored one. Cancelling the prompt makes the call return
// 0.
TEST_F(OmraConnectTest, AMissingPasswordBringsTheLoginPromptExceptInMode666) {
  store("Open", nullptr);
  CConnectInfo info;
  // Scrambled or not, an empty password asks for one.
  ui.DoubleClickRow(IDC_LIST_CONNECTIONS, 0)
      .Inspect([](const DialogView &v) { EXPECT_EQ(v.template_id, static_cast<UINT>(IDD_LOGIN)); })
      .Type(IDC_LOGIN_PASSWORD, "typed")
      .Click(IDOK);
  EXPECT_EQ(OmraConnect(info, "", 1, 0, nullptr, 0), 1);
  CString plain;
  CEncrypt::Decrypt(info.m_strPassword, &plain);
  EXPECT_STREQ(plain, "typed");

  ui.DoubleClickRow(IDC_LIST_CONNECTIONS, 0).Click(IDCANCEL);
  EXPECT_EQ(OmraConnect(info, "", 0, 0, nullptr, 0), 0);
  // The chosen connection is the current one all the same.
  EXPECT_STREQ(info.m_strConnectName, "Open");
  EXPECT_EQ(PorticoGetConnectState().connected, 1);

  // shown counts the dialogs closed so far. In mode 666 only the list closes, one more, and the
  // password stays empty.
  size_t shown = ui.Closed().size();
  ui.DoubleClickRow(IDC_LIST_CONNECTIONS, 0);
  EXPECT_EQ(OmraConnect(info, "", 1, 666, nullptr, 0), 1);
  EXPECT_EQ(ui.Closed().size(), shown + 1);  // no prompt
  EXPECT_TRUE(info.m_strPassword.IsEmpty());
}

// Escape on the list returns 0 and clears info's name and variables. Mode 1 with a driver name
// makes the list a wizard step whose OK button reads "< Back".
TEST_F(OmraConnectTest, ClosingTheListResetsTheInfoAndTheWizardReportsItsStep) {
  store("Any", "pw");
  CConnectInfo info;
  info.m_strConnectName = "before";
  info.AddVariable("X", "", "1");
  ui.Press(Key::Escape);
  EXPECT_EQ(OmraConnect(info, "", 0, 0, nullptr, 0), 0);
  EXPECT_TRUE(info.m_strConnectName.IsEmpty());
  EXPECT_TRUE(info.Variables().empty());

  struct Case {
    Key key;
    int result;
  };
  // Enter presses "< Back" and returns 2; Escape returns 1.
  for (Case c : {Case{Key::Enter, 2}, Case{Key::Escape, 1}}) {
    ui.ClickRow(IDC_LIST_CONNECTIONS, 0)
        .Inspect([](const DialogView &v) { EXPECT_EQ(v.Text(IDOK), "< Back"); })
        .Press(c.key);
    EXPECT_EQ(OmraConnect(info, "TRLODBC (English) Driver 32", 0, 1, nullptr, 0), c.result);
  }
  // In the wizard, clicking Help and answering Yes returns 3.
  ui.Click(IDC_LIST_HELP).Answer(IDYES);
  EXPECT_EQ(OmraConnect(info, "", 0, 1, nullptr, 0), 3);
}

// The store holds Plain, Excluded and a Web key with servertype DOVEV. The null-ended exclusion
// list hides Excluded, which leaves two rows, with Plain first. With the last argument at 1, the
// list shows only the one row, Web, under its own title. Picking it in mode 666 returns its name
// and server type without a prompt.
TEST_F(OmraConnectTest, ExclusionsAndNtWebNarrowTheList) {
  store("Plain", "pw");
  store("Excluded", "pw");
  put_sz(HKEY_LOCAL_MACHINE, std::string(kStore) + "\\Web", "servertype", "DOVEV");
  char excluded[] = "Excluded";
  char *exclusions[] = {excluded, nullptr};
  CConnectInfo info;
  ui.Inspect([](const DialogView &v) {
      ASSERT_EQ(v.control(IDC_LIST_CONNECTIONS).rows.size(), 2u);
      EXPECT_EQ(v.control(IDC_LIST_CONNECTIONS).rows[0][0], "Plain");
    })
      .Press(Key::Escape);
  EXPECT_EQ(OmraConnect(info, "", 0, 0, exclusions, 0), 0);
  ui.Inspect([](const DialogView &v) {
      EXPECT_EQ(v.title, "NT Web Server Connect");
      ASSERT_EQ(v.control(IDC_LIST_CONNECTIONS).rows.size(), 1u);
    })
      .DoubleClickRow(IDC_LIST_CONNECTIONS, 0);
  EXPECT_EQ(OmraConnect(info, "", 0, 666, nullptr, 1), 1);
  EXPECT_STREQ(info.m_strConnectName, "Web");
  EXPECT_STREQ(info.m_strServerType, "DOVEV");
}

// "Not Stored" is not in the store, so the list opens instead. Picking Chosen fills the record
// with its fields, a plain password and variables written as NAME=value, but the record keeps the
// requested name. Escape on the list gives 0.
TEST_F(OmraConnectTest, LoadConnectInfoFallsBackToTheListWithAPlainPassword) {
  store("Chosen", "secret");
  OmraConnection record;
  ui.DoubleClickRow(IDC_LIST_CONNECTIONS, 0);
  EXPECT_EQ(Portico_TrlLoadConnectInfo("Not Stored", nullptr, &record), 1);
  EXPECT_EQ(text(record.m_pszPassword), "secret");
  EXPECT_EQ(text(record.m_pszNodeName), "db.example");
  EXPECT_EQ(text(record.m_pszConnectName), "Not Stored");  // the name is not changed by the fallback
  ASSERT_EQ(record.m_nEnvVarCount, 1);
  EXPECT_STREQ(record.m_szEnvVars[0], "LANG=fr");

  OmraConnection cancelled;
  ui.Press(Key::Escape);
  EXPECT_EQ(Portico_TrlLoadConnectInfo(nullptr, nullptr, &cancelled), 0);
}

// The setup-program template must have the tab, list, add, remove, configure, description and OK
// controls, and no Cancel. Its connection list does not sort itself, and OK reads "&OK".
TEST_F(OmraConnectTest, TheTemplateForSetupProgramsIsThere) {
  const DialogTemplate *setup = AfxFindDialogTemplate(IDD_INSTALLSHIELD_CONNECT_DLG);
  ASSERT_NE(setup, nullptr);
  EXPECT_STREQ(setup->title, "Dialog");
  std::vector<int> ids;
  for (size_t i = 0; i < setup->control_count; ++i) ids.push_back(setup->controls[i].id);
  for (int id : std::initializer_list<int>{IDC_LIST_TABS, IDC_LIST_CONNECTIONS, IDC_LIST_ADD, IDC_LIST_REMOVE, IDC_LIST_CONFIGURE,
                 IDC_LIST_USER_DESCRIPTION, IDC_LIST_SYSTEM_DESCRIPTION, IDOK}) {
    // The streamed id shows which control is missing.
    EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
  }
  EXPECT_EQ(std::find(ids.begin(), ids.end(), IDCANCEL), ids.end());
  for (size_t i = 0; i < setup->control_count; ++i) {
    if (setup->controls[i].id == IDC_LIST_CONNECTIONS) {
      EXPECT_FALSE(setup->controls[i].style & LVS_SORTASCENDING);
    }
    if (setup->controls[i].id == IDOK) {
      EXPECT_STREQ(setup->controls[i].text, "&OK");
    }
  }
}

}  // namespace
