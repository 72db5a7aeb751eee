// The exports that show dialogs, end to end through the scripted presenter and real SQLite stores:
// each makes Portico's module state current by itself (the test program's own module stays current
// here), writes what the user confirmed, and never writes past a caller's buffer.
#include <cstring>

#include "dialog_test_support.h"
#include "omrautils/encrypt.h"

namespace {

using namespace portico_test;
using omra::DialogView;
using omra::Key;

// The exports are called from the program's own module state, as a client program would.
class DialogExportsTest : public omra::test::ScriptedUi {
 protected:
  // Clears the default-variables tree and the connection store in both hives, so each test starts
  // with no stored connections or defaults.
  DialogExportsTest() {
    for (const char *path : {PORTICO_DEFAULT_VARIABLES, PORTICO_CONNECTION_STORE}) {
      delete_tree(HKEY_LOCAL_MACHINE, path);
      delete_tree(HKEY_CURRENT_USER, path);
    }
  }
  // Undoes the scrambling that the exports apply to passwords, so tests can compare plain text.
  std::string decrypt(const char *scrambled) {
    CString plain;
    CEncrypt::Decrypt(scrambled, &plain);
    return plain.str();
  }
};

TEST_F(DialogExportsTest, AddingANewConnectionWritesTheKeyWithThePresets) {
  // The whole script is queued before the export runs. The two Enters close the set-variable
  // dialog and then the variables dialog, and the final OK closes setup.
  ui.Inspect([](const DialogView &v) {
      EXPECT_EQ(v.title, "Trelio Zentrix Setup");
      EXPECT_TRUE(v.Visible(IDC_SETUP_HELP));
    })
      .Type(IDC_SETUP_NAME, "Fresh")
      .Type(IDC_SETUP_SERVER, "db.example.com")
      .Type(IDC_SETUP_USER, "alice")
      .Type(IDC_SETUP_PASSWORD, "secret")
      .Type(IDC_SETUP_CONFIRM, "secret")
      .Click(IDC_SETUP_VARIABLES)
      .Click(IDC_VARIABLES_ADD)
      .Type(IDC_SETVAR_NAME, "ZONE")
      .Type(IDC_SETVAR_DESCRIPTION, "Time zone")
      .Type(IDC_SETVAR_VALUE, "UTC")
      .Press(Key::Enter)
      .Press(Key::Enter)
      .Click(IDOK);
  OmraConnection *record = OmraAddOrModifyConnection("portico.hlp", nullptr);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(text(record->m_pszConnectName), "Fresh");
  EXPECT_EQ(record->m_hHive, HKEY_CURRENT_USER);
  ASSERT_EQ(text(record->m_pszPassword).size(), 50u);  // handed back scrambled
  EXPECT_EQ(decrypt(record->m_pszPassword), "secret");

  StoredConnection stored;
  ASSERT_EQ(ReadStoredConnection(HKEY_CURRENT_USER, PORTICO_CONNECTION_STORE, "Fresh", &stored), 1);
  EXPECT_EQ(stored.text[PORTICO_FIELD_SERVER], "db.example.com");
  EXPECT_EQ(stored.text[PORTICO_FIELD_USER], "alice");
  EXPECT_EQ(stored.text[PORTICO_FIELD_PROTOCOL], "SOCKETS");
  EXPECT_EQ(stored.text[PORTICO_FIELD_PORT_NUMBER], "#23341");
  EXPECT_EQ(stored.text[PORTICO_FIELD_SERVICE], "ntrxsrv");
  EXPECT_EQ(stored.text[PORTICO_FIELD_PASSWORD], "secret");
  CConnectInfo info;
  // The variable added in the sub-dialog is saved with the connection, description included.
  LoadConnectInfoDefault(HKEY_CURRENT_USER, "Fresh", info);
  ASSERT_EQ(info.m_nVarCount, 1);
  EXPECT_EQ(info.Variables()[0].value, "UTC");
  EXPECT_EQ(info.Variables()[0].description, "Time zone");
  OmraFreeConnection(record);
}

TEST_F(DialogExportsTest, ModifyingKeepsTheOldKeyAndCancelReturnsNull) {
  OmraConnection record;
  record.SetConnectName("Old");
  record.SetNodeName("host");
  record.SetUserName("alice");
  CString scrambled;
  CEncrypt::Encrypt("pw", &scrambled);
  record.SetPassword(scrambled);
  record.m_hHive = HKEY_CURRENT_USER;
  ASSERT_EQ(WriteConnectionKey(HKEY_CURRENT_USER, PORTICO_CONNECTION_STORE, record), ERROR_SUCCESS);

  // A stored password must be confirmed. The first Enter raises the message answered with OK, and
  // the second Enter, after confirming, closes setup.
  ui.Type(IDC_SETUP_NAME, "New").Press(Key::Enter).Answer(IDOK);  // the stored password needs confirming
  ui.Type(IDC_SETUP_CONFIRM, "pw").Press(Key::Enter);
  EXPECT_EQ(OmraAddOrModifyConnection("", &record), &record);
  EXPECT_EQ(decrypt(record.m_pszPassword), "pw");
  StoredConnection stored;
  // Modifying under a new name writes New and leaves the Old key in place.
  EXPECT_EQ(ReadStoredConnection(HKEY_CURRENT_USER, PORTICO_CONNECTION_STORE, "Old", &stored), 1);
  EXPECT_EQ(ReadStoredConnection(HKEY_CURRENT_USER, PORTICO_CONNECTION_STORE, "New", &stored), 1);
  EXPECT_EQ(stored.text[PORTICO_FIELD_PASSWORD], "pw");

  ui.Type(IDC_SETUP_SERVER, "elsewhere").Press(Key::Escape);
  // Cancel returns null, and the caller's record keeps its server. The password handed in
  // scrambled is scrambled again, so decrypting still gives "pw".
  EXPECT_EQ(OmraAddOrModifyConnection("", &record), nullptr);
  EXPECT_EQ(text(record.m_pszNodeName), "host");
  EXPECT_EQ(decrypt(record.m_pszPassword), "pw");  // scrambled again
  // The single message box is the confirmation request from the first call. The Cancel path shows
  // none.
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(ui.MessageBoxes()[0].caption, "Portico");
  EXPECT_EQ(ui.MessageBoxes()[0].text, "Password confirmation required");

  ui.Press(Key::Escape);
  // A null record together with Cancel returns null.
  EXPECT_EQ(OmraAddOrModifyConnection("", nullptr), nullptr);
}

TEST_F(DialogExportsTest, ARecordWithoutAHiveIsSavedAsAUserConnection) {
  OmraConnection record;
  record.SetConnectName("Made By Caller");
  record.SetNodeName("host");
  ui.Press(Key::Enter);
  EXPECT_EQ(OmraAddOrModifyConnection("", &record), &record);
  // A record whose hive was never set is saved in HKEY_CURRENT_USER, and that hive is written back
  // into the record.
  EXPECT_EQ(record.m_hHive, HKEY_CURRENT_USER);
  StoredConnection stored;
  EXPECT_EQ(ReadStoredConnection(HKEY_CURRENT_USER, PORTICO_CONNECTION_STORE, "Made By Caller", &stored), 1);
}

TEST_F(DialogExportsTest, VariablesKeptPendingAreSavedByTheLaterYes) {
  put_default("ZONE", "Time zone", "UTC");
  CConnectInfo info;
  info.m_strConnectName = "Sales";
  info.m_hHive = HKEY_CURRENT_USER;
  // Edited with the save choice answered No (the preset): nothing is written yet.
  ui.Inspect([](const DialogView &v) { EXPECT_TRUE(v.Checked(IDC_VARIABLES_SAVE_NO)); })
      .Click(IDC_VARIABLES_ADD)
      .Type(IDC_SETVAR_NAME, "DEPT")
      .Type(IDC_SETVAR_VALUE, "42")
      .Press(Key::Enter)
      .Click(IDOK);
  // The third argument enables the save choice. With No preset, info is updated in memory but
  // nothing is written: the stored count is still just the ZONE default.
  EXPECT_EQ(OmraSetEnvVars(info, "", 1), 1);
  ASSERT_EQ(info.m_nVarCount, 1);
  EXPECT_EQ(info.Variables()[0].name, "DEPT");
  CConnectInfo stored;
  LoadConnectInfoDefault(HKEY_CURRENT_USER, "Sales", stored);
  EXPECT_EQ(stored.m_nVarCount, 1);  // only the default

  ui.Answer(IDYES);
  // Yes to the pending question writes DEPT after the default, giving 2. A second call finds
  // nothing pending and returns IDYES without asking.
  EXPECT_EQ(SaveUnsavedEnvVars(), IDYES);
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(ui.MessageBoxes()[0].text, "Save changes to User variables before continuing?");
  EXPECT_EQ(ui.MessageBoxes()[0].type & MB_TYPEMASK, MB_YESNOCANCEL);
  LoadConnectInfoDefault(HKEY_CURRENT_USER, "Sales", stored);
  ASSERT_EQ(stored.m_nVarCount, 2);
  EXPECT_EQ(stored.Variables()[1].name, "DEPT");
  EXPECT_EQ(stored.Variables()[1].value, "42");
  // Nothing is pending any more: no question.
  EXPECT_EQ(SaveUnsavedEnvVars(), IDYES);
  EXPECT_EQ(ui.MessageBoxes().size(), 1u);

  // Answered No in the dialog, then No to the question: nothing written, nothing pending afterwards.
  ui.Click(IDC_VARIABLES_ADD).Type(IDC_SETVAR_NAME, "EXTRA").Type(IDC_SETVAR_VALUE, "1").Press(Key::Enter).Click(IDOK);
  EXPECT_EQ(OmraSetEnvVars(info, "", 1), 1);
  ui.Answer(IDNO);
  // No drops the pending change without writing, so the next call asks nothing.
  EXPECT_EQ(SaveUnsavedEnvVars(), IDNO);
  EXPECT_EQ(SaveUnsavedEnvVars(), IDYES);
  LoadConnectInfoDefault(HKEY_CURRENT_USER, "Sales", stored);
  EXPECT_EQ(stored.m_nVarCount, 2);

  // Yes in the dialog saves at once.
  ui.Click(IDC_VARIABLES_ADD)
      .Type(IDC_SETVAR_NAME, "NOW")
      .Type(IDC_SETVAR_VALUE, "1")
      .Press(Key::Enter)
      .Click(IDC_VARIABLES_SAVE_YES)
      .Click(IDOK);
  EXPECT_EQ(OmraSetEnvVars(info, "", 1), 1);
  LoadConnectInfoDefault(HKEY_CURRENT_USER, "Sales", stored);
  // info still holds DEPT, EXTRA and NOW. Yes in the dialog writes them at once, so with the ZONE
  // default the stored count is 4.
  EXPECT_EQ(stored.m_nVarCount, 4);
  EXPECT_EQ(SaveUnsavedEnvVars(), IDYES);

  ui.Press(Key::Escape);
  // Cancelling the variables dialog returns 0.
  EXPECT_EQ(OmraSetEnvVars(info, "", 1), 0);
}

TEST_F(DialogExportsTest, ThePromptConnectHandsBackAScrambledPasswordInTheRequest) {
  rpi_connect_info request{};
  std::strcpy(request.server, "db.example.com");
  std::strcpy(request.port, "#23341");
  std::strcpy(request.service, "ntrxsrv");
  std::strcpy(request.user, "alice");
  std::strcpy(request.path, "cmd.txt");
  std::strcpy(request.variables, "A=1");
  // The variables field is a row of 50-byte slots, and the second pair starts at offset 50.
  std::strcpy(request.variables + 50, " B = 2 ");
  request.debug_level = 4;
  request.protocol_selector = 77;
  rpi_connect_info before = request;

  ui.Inspect([](const DialogView &v) {
      EXPECT_EQ(v.title, "Server Connect - ");
      EXPECT_TRUE(v.Focused(IDC_LOGIN_PASSWORD));  // the first empty field
    })
      .Press(Key::Escape);
  EXPECT_EQ(Portico_TrlODBCPromptConnect(&request, "portico.hlp"), 0);
  // Cancel leaves every byte of the request as it was.
  EXPECT_EQ(std::memcmp(&request, &before, sizeof request), 0);

  ui.Type(IDC_LOGIN_PASSWORD, "secret")
      .Click(IDC_LOGIN_TROUBLE_SHOOTING)
      .Type(IDC_TROUBLE_SELTEST, "6")
      .Press(Key::Enter)
      .Click(IDOK);
  EXPECT_EQ(Portico_TrlODBCPromptConnect(&request, "portico.hlp"), 1);
  EXPECT_EQ(std::strlen(request.password), 50u);
  EXPECT_EQ(decrypt(request.password), "secret");
  EXPECT_STREQ(request.server, "db.example.com");
  EXPECT_STREQ(request.user, "alice");
  EXPECT_STREQ(request.variables, "A=1");
  // Blanks at the ends and after "=" are dropped, but the blank before "=" stays in the name. " B
  // = 2 " becomes "B =2".
  EXPECT_STREQ(request.variables + 50, "B =2");  // the blank before "=" stays in the name
  EXPECT_EQ(request.debug_level, 4);
  EXPECT_EQ(request.select_test_level, 6);
  // Only the select-test level from the trouble-shooting dialog changes. Debug level and protocol
  // selector pass through untouched.
  EXPECT_EQ(request.protocol_selector, 77);
  EXPECT_EQ(Portico_TrlODBCPromptConnect(nullptr, ""), 0);
}

TEST_F(DialogExportsTest, TheBlankPromptNeverWritesPastTheDocumentedWidths) {
  // Each buffer is its documented size and a guard area; texts longer than the widths come in.
  struct Buffer {
    char data[200];
  } user{}, password{}, server{};
  std::memset(user.data, 'U', sizeof user.data - 1);
  std::memset(server.data, 'S', sizeof server.data - 1);
  // The password buffer is filled with '#' and then made empty by its first byte, so the dialog
  // treats it as blank and focuses the password field.
  std::memset(password.data, '#', sizeof password.data);

  password.data[0] = '\0';
  ui.Inspect([](const DialogView &v) {
      EXPECT_EQ(v.title, "Server Connect - DSN");
      EXPECT_TRUE(v.Focused(IDC_LOGIN_PASSWORD));
    })
      .Press(Key::Escape);
  EXPECT_EQ(Portico_TrlODBCPromptOnBlankUsernameOrPassword(user.data, password.data, "DSN", server.data), 0);
  EXPECT_EQ(std::strlen(user.data), 199u);  // unchanged after Cancel

  ui.Type(IDC_LOGIN_PASSWORD, std::string(80, 'p')).Press(Key::Enter);
  EXPECT_EQ(Portico_TrlODBCPromptOnBlankUsernameOrPassword(user.data, password.data, "DSN", server.data), 1);
  EXPECT_EQ(std::string(user.data), std::string(PORTICO_PROMPT_USER_SIZE - 1, 'U'));
  EXPECT_EQ(std::string(server.data), std::string(PORTICO_PROMPT_SERVER_SIZE - 1, 'S'));
  // Each 200-byte input is cut to its documented size minus one and terminated there. The 80 typed
  // 'p's are cut the same way.
  EXPECT_EQ(std::string(password.data), std::string(PORTICO_PROMPT_PASSWORD_SIZE - 1, 'p'));
  // Past the terminator the buffers hold what they held before.
  EXPECT_EQ(user.data[PORTICO_PROMPT_USER_SIZE], 'U');
  EXPECT_EQ(server.data[PORTICO_PROMPT_SERVER_SIZE], 'S');
  EXPECT_EQ(password.data[PORTICO_PROMPT_PASSWORD_SIZE], '#');

  EXPECT_EQ(Portico_TrlODBCPromptOnBlankUsernameOrPassword(nullptr, password.data, "", server.data), 0);
}

// OmraUserPassword puts the connect name in the title and hands the password back scrambled to 50
// characters.
TEST_F(DialogExportsTest, UserPasswordScramblesAndTheInfoDialogsEditTheirInfo) {
  CConnectInfo info;
  info.m_strConnectName = "Sales";
  info.m_strServer = "h";
  info.m_strUser = "u";
  info.m_strPortNumber = "#1";
  info.m_strService = "s";
  ui.Inspect([](const DialogView &v) { EXPECT_EQ(v.title, "Server Connect - Sales"); })
      .Type(IDC_LOGIN_PASSWORD, "pw")
      .Press(Key::Enter);
  EXPECT_EQ(OmraUserPassword(info), 1);
  EXPECT_EQ(info.m_strPassword.GetLength(), 50);
  EXPECT_EQ(decrypt(info.m_strPassword), "pw");

  // Twelve variables are given, but the dialog shows ten, and OK leaves info with ten.
  for (int i = 0; i < 12; ++i) info.AddVariable(("V" + std::to_string(i)).c_str(), "", "x");
  ui.Inspect([](const DialogView &v) {
      EXPECT_EQ(v.control(IDC_VARIABLES_LIST).rows.size(), 10u);
      EXPECT_FALSE(v.Visible(IDC_VARIABLES_HELP));
    })
      .Click(IDOK);
  info.ShowEnvironmentalVarDialog();
  EXPECT_EQ(info.m_nVarCount, 10);

  ui.Type(IDC_TROUBLE_DEBUG, "12").Click(IDC_TROUBLE_IPC_CLIENT_ON).Press(Key::Enter);
  info.ShowTroubleShootingDialog();
  EXPECT_EQ(info.m_nDebugLevel, 12);
  EXPECT_EQ(info.m_nIpcClientDebug, 1);
  // Escape discards the typed 13, so the debug level set by the previous Enter stays.
  ui.Type(IDC_TROUBLE_DEBUG, "13").Press(Key::Escape);
  info.ShowTroubleShootingDialog();
  EXPECT_EQ(info.m_nDebugLevel, 12);
}

TEST_F(DialogExportsTest, AfterAConnectTheVariablesAreTheConnectedInfos) {
  PorticoConnectState &state = PorticoGetConnectState();
  state.last_connect = CConnectInfo();
  state.last_connect.m_strConnectName = "Connected";
  state.last_connect.m_hHive = HKEY_CURRENT_USER;
  state.last_connect.AddVariable("FROM_CONNECT", "", "1");
  // The connect state is shared. While it is marked connected, the variables export edits its last
  // connected info instead of the caller's.
  state.connected = 1;
  CConnectInfo other;
  other.m_strConnectName = "Other";
  other.AddVariable("FROM_CALLER", "", "2");
  ui.Inspect([](const DialogView &v) {
      EXPECT_EQ(v.control(IDC_VARIABLES_LIST).rows, (std::vector<std::vector<std::string>>{{"FROM_CONNECT", " ", "1"}}));
    })
      .Click(IDC_VARIABLES_ADD)
      .Type(IDC_SETVAR_NAME, "ADDED")
      .Type(IDC_SETVAR_VALUE, "3")
      .Press(Key::Enter)
      .Click(IDOK);
  // With the save option off, the caller's info is replaced by the connected one: the name becomes
  // Connected and both hold FROM_CONNECT and ADDED.
  EXPECT_EQ(OmraSetEnvVars(other, "", 0), 1);
  EXPECT_EQ(other.m_strConnectName, "Connected");
  ASSERT_EQ(other.m_nVarCount, 2);
  EXPECT_EQ(state.last_connect.m_nVarCount, 2);
  EXPECT_EQ(SaveUnsavedEnvVars(), IDYES);  // without the save option nothing is pending
  // Resets the shared state so later tests do not see a connection.
  state.connected = 0;
  state.last_connect = CConnectInfo();
}

}  // namespace
