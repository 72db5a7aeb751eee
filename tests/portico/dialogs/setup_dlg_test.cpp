// The Setup, Advanced Setup and Trouble Shooting dialogs run as a user would through the scripted
// presenter: every validation message in its order, the password-changed rule, the existence checks
// against a real store, the NT-Web check box, Help, and Cancel undoing what the sub-dialogs changed.
#include "dialog_test_support.h"
#include "portico/dialogs/advanced_setup_dlg.h"
#include "portico/dialogs/setup_dlg.h"
#include "portico/dialogs/trouble_shooting_dlg.h"

namespace {

using namespace portico_test;
using omra::DialogView;
using omra::Key;

// Path of the connection store: the existence test creates keys under it, and every dialog here
// receives the same path as its store argument.
const std::string kStore = PORTICO_CONNECTION_STORE;
// Message texts as the dialogs show them, compared letter for letter and in order against the
// recorded message boxes.
const char *const kNeedUser = "You must enter a user name when password is specified!";
const char *const kNeedName = "You must enter a connection name!";
const char *const kNeedServer = "You must enter a server name!";
const char *const kConfirm = "Password confirmation required";
const char *const kUnique = "Unique connection name required";

// A stored connection as the Setup dialog gets it from the store.
void fill(OmraConnection &r, const char *name, const char *password) {
  // Besides the name, server and password, fill_sample_record supplies the user "alice" and the
  // Advanced Setup values checked later (port "#23341", service "ntrxsrv", dictionary path
  // "/data/dict").
  fill_sample_record(r, name, "db.example.com", password);
  r.m_hHive = HKEY_CURRENT_USER;
  // A value other than 0 or 1, so a test can tell whether OK reset the flag to 1 or Cancel put the
  // old 7 back.
  r.m_nModified = 7;
}

using SetupDlgTest = DialogTest;

// The first Enter with an empty confirmation gives kConfirm and moves the focus to the
// confirmation. "secreT" then gives kConfirm again, so the comparison is case-sensitive. Only the
// exact "secret" lets the dialog close.
TEST_F(SetupDlgTest, AStoredPasswordNeedsItsConfirmation) {
  OmraConnection r;
  fill(r, "Sales", "secret");
  // The last argument is FALSE here, as in every test that edits a stored record. The
  // new-connection tests pass TRUE.
  CSetupDlg dlg(&r, HKEY_CURRENT_USER, "portico.hlp", PORTICO_CONNECTION_STORE, FALSE);
  ui.Inspect([](const DialogView &v) {
      EXPECT_EQ(v.title, "Trelio Zentrix Setup");
      EXPECT_EQ(v.Text(IDC_SETUP_NAME), "Sales");
      EXPECT_EQ(v.Text(IDC_SETUP_SERVER), "db.example.com");
      EXPECT_EQ(v.Text(IDC_SETUP_USER), "alice");
      EXPECT_EQ(v.Text(IDC_SETUP_PASSWORD), "secret");
      EXPECT_TRUE(v.control(IDC_SETUP_PASSWORD).style & ES_PASSWORD);
      EXPECT_TRUE(v.control(IDC_SETUP_CONFIRM).style & ES_PASSWORD);
      EXPECT_EQ(v.Text(IDC_SETUP_CONFIRM), "");
      EXPECT_TRUE(v.Focused(IDC_SETUP_NAME));
      EXPECT_TRUE(v.Visible(IDC_SETUP_HELP));
      // The scheduler box stays hidden unless m_bNTWeb is set before the dialog opens.
      EXPECT_FALSE(v.Visible(IDC_SETUP_SCHEDULER));
    })
      .Press(Key::F1)
      .Press(Key::Enter)
      .Answer(IDOK)
      .Inspect([](const DialogView &v) { EXPECT_TRUE(v.Focused(IDC_SETUP_CONFIRM)); })
      .Type(IDC_SETUP_CONFIRM, "secreT")
      .Press(Key::Enter)
      .Answer(IDOK)
      .Type(IDC_SETUP_CONFIRM, "secret")
      .Type(IDC_SETUP_USER, "bob")
      .Press(Key::Enter);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  // Two confirmations in all: one for the empty field and one for the text that differs only in
  // case.
  EXPECT_EQ(messages(), (std::vector<std::string>{kConfirm, kConfirm}));
  for (const omra::MessageBoxCall &box : ui.MessageBoxes()) {
    EXPECT_EQ(box.caption, "Portico");
    EXPECT_EQ(box.type, MB_OK);
  }
  ASSERT_EQ(ui.HelpCalls().size(), 1u);
  EXPECT_EQ(ui.HelpCalls()[0].file, "portico.hlp");
  EXPECT_EQ(ui.HelpCalls()[0].command, HELP_CONTEXT);
  // F1 in the Setup dialog asks for context 507 in the given help file. The Advanced Setup and
  // Trouble Shooting dialogs use 505 and 506.
  EXPECT_EQ(ui.HelpCalls()[0].data, 507u);
  EXPECT_EQ(text(r.m_pszUserName), "bob");
  EXPECT_EQ(text(r.m_pszPassword), "secret");
  // OK replaces the 7 from fill with 1, because the user name changed.
  EXPECT_EQ(r.m_nModified, 1);
}

// An empty help file hides the Help button, and F1 then calls nothing. With no text typed, no
// check fires.
TEST_F(SetupDlgTest, NothingTypedShowsNoMessageAndStoresOnlyTheUnsetPassword) {
  OmraConnection r;
  fill(r, "Sales", nullptr);
  CSetupDlg dlg(&r, HKEY_CURRENT_USER, "", PORTICO_CONNECTION_STORE, FALSE);
  ui.Inspect([](const DialogView &v) { EXPECT_FALSE(v.Visible(IDC_SETUP_HELP)); })
      .Press(Key::F1)  // no help file: no Help button, nothing opens
      .Press(Key::Enter);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(ui.HelpCalls().empty());
  EXPECT_TRUE(ui.MessageBoxes().empty());
  // The password field was never set (null): it counts as changed, so the record is marked modified
  // (its other fields were equal); the empty text is stored as nothing.
  EXPECT_EQ(text(r.m_pszConnectName), "Sales");
  // The empty password field is stored as a null pointer, not as an empty string.
  EXPECT_EQ(r.m_pszPassword, nullptr);
  EXPECT_EQ(r.m_nModified, 1);
}

// The checks run in a fixed order. A password without a user name comes first. Then a missing
// name, where blanks count as missing. Then a missing server. Each Enter reports only the first
// failing check.
TEST_F(SetupDlgTest, ANewConnectionIsCheckedInOrderAndNeedsNoConfirmationWithoutPassword) {
  OmraConnection r;
  r.m_hHive = HKEY_CURRENT_USER;
  CSetupDlg dlg(&r, HKEY_CURRENT_USER, "", PORTICO_CONNECTION_STORE, TRUE);
  ui.Type(IDC_SETUP_PASSWORD, "pw")
      .Press(Key::Enter)  // password without user name comes first, even with the name empty too
      .Answer(IDOK)
      .Inspect([](const DialogView &v) { EXPECT_TRUE(v.Focused(IDC_SETUP_USER)); })
      .Type(IDC_SETUP_PASSWORD, "")
      .Type(IDC_SETUP_USER, "   ")
      .Press(Key::Enter)
      .Answer(IDOK)
      .Type(IDC_SETUP_NAME, "  ")  // blanks only are no name
      .Press(Key::Enter)
      .Answer(IDOK)
      .Type(IDC_SETUP_NAME, "Fresh")
      .Press(Key::Enter)
      .Answer(IDOK)
      .Type(IDC_SETUP_SERVER, "host")
      .Press(Key::Enter);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  // kNeedName appears twice: once for the empty name and once for the name of two blanks. There is
  // no kConfirm, because the password was cleared before the second Enter.
  EXPECT_EQ(messages(), (std::vector<std::string>{kNeedUser, kNeedName, kNeedName, kNeedServer}));
  EXPECT_EQ(text(r.m_pszConnectName), "Fresh");
  EXPECT_EQ(text(r.m_pszNodeName), "host");
  // The user field held three blanks. Like an empty field, it is stored as null.
  EXPECT_EQ(r.m_pszUserName, nullptr);  // blanks only are stored as nothing
  EXPECT_EQ(r.m_pszPassword, nullptr);
  EXPECT_EQ(r.m_nModified, 1);
}

// The keys make "Sales" and "Finance" exist in the current-user hive and "Machine Only" only in
// the local-machine hive. Only the hive passed to the dialog is searched.
TEST_F(SetupDlgTest, ANameThatExistsInTheHiveIsRefused) {
  put_key(HKEY_CURRENT_USER, kStore + "\\Sales");
  put_key(HKEY_CURRENT_USER, kStore + "\\Finance");
  put_key(HKEY_LOCAL_MACHINE, kStore + "\\Machine Only");

  {  // A new connection with a name in use, then one in use only in the other hive.
    OmraConnection r;
    CSetupDlg dlg(&r, HKEY_CURRENT_USER, "", PORTICO_CONNECTION_STORE, TRUE);
    // "finance" matches the existing "Finance" key, so the name lookup ignores case for a new
    // connection.
    ui.Type(IDC_SETUP_NAME, "finance").Type(IDC_SETUP_SERVER, "h").Press(Key::Enter).Answer(IDOK);
    // Accepted: this name exists only in the other hive.
    ui.Type(IDC_SETUP_NAME, "Machine Only").Press(Key::Enter);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(text(r.m_pszConnectName), "Machine Only");
  }
  {  // Renaming: to another name in use, to the same name in other letters, then keeping the name.
    OmraConnection r;
    fill(r, "Sales", nullptr);
    CSetupDlg dlg(&r, HKEY_CURRENT_USER, "", PORTICO_CONNECTION_STORE, FALSE);
    ui.Type(IDC_SETUP_NAME, "Finance").Press(Key::Enter).Answer(IDOK);
    // Refused as well. Only the record's own name, spelled exactly, escapes the uniqueness check.
    ui.Type(IDC_SETUP_NAME, "SALES").Press(Key::Enter).Answer(IDOK);
    ui.Type(IDC_SETUP_NAME, "Sales").Press(Key::Enter);
    EXPECT_EQ(dlg.DoModal(), IDOK);
  }
  // Three refusals over both dialogs: "finance", "Finance" and "SALES".
  EXPECT_EQ(messages(), (std::vector<std::string>{kUnique, kUnique, kUnique}));
}

// With m_bNTWeb set, the scheduler box is shown but disabled, so the user cannot change it.
// Without the flag it is hidden. OK leaves the server type untouched.
TEST_F(SetupDlgTest, TheSchedulerBoxIsShownDisabledInNtWebModeOnly) {
  OmraConnection r;
  fill(r, "Sales", nullptr);
  r.SetServerType("DOVEV");
  {
    CSetupDlg dlg(&r, HKEY_CURRENT_USER, "", PORTICO_CONNECTION_STORE, FALSE);
    // Set after construction but before DoModal, so the dialog already has it when it fills its
    // controls.
    dlg.m_bNTWeb = TRUE;
    ui.Inspect([](const DialogView &v) {
        EXPECT_TRUE(v.Visible(IDC_SETUP_SCHEDULER));
        EXPECT_FALSE(v.Enabled(IDC_SETUP_SCHEDULER));
        EXPECT_TRUE(v.Checked(IDC_SETUP_SCHEDULER));
      })
        .Press(Key::Escape);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  }
  CSetupDlg dlg(&r, HKEY_CURRENT_USER, "", PORTICO_CONNECTION_STORE, FALSE);
  ui.Inspect([](const DialogView &v) { EXPECT_FALSE(v.Visible(IDC_SETUP_SCHEDULER)); }).Press(Key::Enter);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(text(r.m_pszServerType), "DOVEV");
}

// The Advanced Setup and Trouble Shooting sub-dialogs write into the record as soon as each one
// closes with OK, as the mid-run inspection shows. Cancel on Setup then puts back every field and
// the modified flag as they were when Setup opened.
TEST_F(SetupDlgTest, CancelUndoesTheSubDialogsChanges) {
  OmraConnection r;
  fill(r, "Sales", nullptr);
  r.m_nDebugLevel = 3;
  CSetupDlg dlg(&r, HKEY_CURRENT_USER, "portico.hlp", PORTICO_CONNECTION_STORE, FALSE);
  ui.Click(IDC_SETUP_ADVANCED)
      .Inspect([](const DialogView &v) {
        EXPECT_EQ(v.title, "Trelio Zentrix Advanced Setup");
        EXPECT_EQ(v.Text(IDC_ADVANCED_PORT), "#23341");
        EXPECT_EQ(v.Text(IDC_ADVANCED_SERVICE), "ntrxsrv");
        EXPECT_EQ(v.Text(IDC_ADVANCED_PATH), "/data/dict");
        EXPECT_TRUE(v.Visible(IDC_ADVANCED_HELP));
      })
      .Type(IDC_ADVANCED_PORT, "#4000")
      .Type(IDC_ADVANCED_SERVICE, "")
      .Type(IDC_ADVANCED_PATH, "/other")
      .Press(Key::F1)
      .Press(Key::Enter)
      .Click(IDC_SETUP_TROUBLE_SHOOTING)
      .Type(IDC_TROUBLE_DEBUG, "9")
      .Press(Key::Enter)
      .Inspect([&r](const DialogView &v) {
        EXPECT_EQ(v.title, "Trelio Zentrix Setup");
        EXPECT_EQ(text(r.m_pszPortNumber), "#4000");
        // The service field was emptied, so it is stored as null.
        EXPECT_EQ(r.m_pszService, nullptr);
        EXPECT_EQ(text(r.m_pszDictPath), "/other");
        EXPECT_EQ(r.m_nDebugLevel, 9);
        EXPECT_EQ(r.m_nModified, 1);
      })
      .Press(Key::Escape);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(text(r.m_pszPortNumber), "#23341");
  EXPECT_EQ(text(r.m_pszService), "ntrxsrv");
  EXPECT_EQ(text(r.m_pszDictPath), "/data/dict");
  EXPECT_EQ(r.m_nDebugLevel, 3);
  // The modified flag is restored too: 7, not the 1 the sub-dialogs set.
  EXPECT_EQ(r.m_nModified, 7);
  ASSERT_EQ(ui.HelpCalls().size(), 1u);
  // The only help call is the F1 pressed inside Advanced Setup.
  EXPECT_EQ(ui.HelpCalls()[0].data, 505u);
}

// Advanced Setup run alone: OK writes the service and marks the record modified. A second run
// cancelled with Escape leaves the record as the first run left it.
TEST_F(SetupDlgTest, AdvancedSetupCancelRestoresItsOwnCopy) {
  OmraConnection r;
  fill(r, "Sales", nullptr);
  r.SetService(nullptr);
  CAdvancedSetupDlg dlg(&r, "", nullptr);
  ui.Inspect([](const DialogView &v) { EXPECT_FALSE(v.Visible(IDC_ADVANCED_HELP)); })
      .Type(IDC_ADVANCED_SERVICE, "svc")
      .Press(Key::Enter);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(text(r.m_pszService), "svc");
  EXPECT_EQ(r.m_nModified, 1);

  CAdvancedSetupDlg again(&r, "", nullptr);
  ui.Type(IDC_ADVANCED_SERVICE, "changed").Press(Key::Escape);
  EXPECT_EQ(again.DoModal(), IDCANCEL);
  EXPECT_EQ(text(r.m_pszService), "svc");
}

// The Variables sub-dialog opens in its plain variant, without the save group. The name typed into
// Setup is not written to the record before it opens.
TEST_F(SetupDlgTest, SetVariablesKeepsTheRecordsName) {
  OmraConnection r;
  fill(r, "Sales", nullptr);
  CSetupDlg dlg(&r, HKEY_CURRENT_USER, "", PORTICO_CONNECTION_STORE, FALSE);
  ui.Type(IDC_SETUP_NAME, "Typed But Not Stored")
      .Click(IDC_SETUP_VARIABLES)
      .Inspect([](const DialogView &v) {
        EXPECT_EQ(v.title, "Trelio Zentrix Variables");
        EXPECT_FALSE(v.Visible(IDC_VARIABLES_SAVE_GROUP));  // the plain variant
      })
      .Press(Key::Enter)
      .Inspect([&r](const DialogView &) { EXPECT_EQ(text(r.m_pszConnectName), "Sales"); })
      .Press(Key::Escape);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

using TroubleShootingDlgTest = DialogTest;

// A debug level of 300 is refused with a range message and the focus goes back to that field.
// Nothing reaches the record until every check passes. 255, the upper bound, is accepted. Clicking
// a radio button sets its 0/1 flag.
TEST_F(TroubleShootingDlgTest, LevelsOutOfRangeAreRefusedAndRadiosSetTheFlags) {
  OmraConnection r;
  r.m_nDebugLevel = 4;
  r.m_nSelTestLevel = 5;
  r.m_nIpcClientDebug = 1;
  r.m_nIpcServerDebug = 0;
  r.m_nDspDebug = 0;
  CTroubleShootingDlg dlg(&r, "portico.hlp", nullptr);
  ui.Inspect([](const DialogView &v) {
      EXPECT_EQ(v.title, "Trelio Zentrix Trouble Shooting Options");
      EXPECT_EQ(v.Text(IDC_TROUBLE_DEBUG), "4");
      EXPECT_EQ(v.Text(IDC_TROUBLE_SELTEST), "5");
      EXPECT_TRUE(v.Checked(IDC_TROUBLE_IPC_CLIENT_ON));
      EXPECT_FALSE(v.Checked(IDC_TROUBLE_IPC_CLIENT_OFF));
      EXPECT_TRUE(v.Checked(IDC_TROUBLE_IPC_SERVER_OFF));
      EXPECT_TRUE(v.Checked(IDC_TROUBLE_DSP_OFF));
      EXPECT_TRUE(v.Visible(IDC_TROUBLE_HELP));
      EXPECT_TRUE(v.Enabled(IDC_TROUBLE_HELP));
      // ES_NUMBER lets only digits be typed, so the range check is the only upper bound.
      EXPECT_TRUE(v.control(IDC_TROUBLE_DEBUG).style & ES_NUMBER);
    })
      .Type(IDC_TROUBLE_DEBUG, "300")
      .Click(IDC_TROUBLE_DSP_OFF)  // already selected: stays 0
      .Click(IDC_TROUBLE_IPC_SERVER_ON)
      .Click(IDC_TROUBLE_IPC_CLIENT_OFF)
      .Press(Key::Enter)
      .Answer(IDOK)
      .Inspect([&r](const DialogView &v) {
        EXPECT_TRUE(v.Focused(IDC_TROUBLE_DEBUG));
        // The refused Enter copied none of the fields, including the radio flags already changed
        // on screen.
        EXPECT_EQ(r.m_nDebugLevel, 4);  // nothing copied yet
        EXPECT_EQ(r.m_nIpcServerDebug, 0);
      })
      .Press(Key::F1)
      .Type(IDC_TROUBLE_DEBUG, "255")
      .Press(Key::Enter);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(messages(), (std::vector<std::string>{"Enter a whole number from 0 to 255."}));
  EXPECT_EQ(r.m_nDebugLevel, 255);
  EXPECT_EQ(r.m_nSelTestLevel, 5);
  EXPECT_EQ(r.m_nIpcClientDebug, 0);
  EXPECT_EQ(r.m_nIpcServerDebug, 1);
  EXPECT_EQ(r.m_nDspDebug, 0);
  EXPECT_EQ(r.m_nModified, 1);
  ASSERT_EQ(ui.HelpCalls().size(), 1u);
  // F1 here asks for context 506.
  EXPECT_EQ(ui.HelpCalls()[0].data, 506u);
}

// Escape discards the typed level and the radio click. The modified flag keeps its starting 0, and
// F1 with no help file calls nothing.
TEST_F(TroubleShootingDlgTest, CancelCopiesNothingAndHelpIsHiddenWithoutAFile) {
  OmraConnection r;
  r.m_nSelTestLevel = 2;
  CTroubleShootingDlg dlg(&r, "", nullptr);
  ui.Inspect([](const DialogView &v) { EXPECT_FALSE(v.Visible(IDC_TROUBLE_HELP)); })
      .Type(IDC_TROUBLE_SELTEST, "17")
      .Click(IDC_TROUBLE_DSP_ON)
      .Press(Key::F1)
      .Press(Key::Escape);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(r.m_nSelTestLevel, 2);
  EXPECT_EQ(r.m_nDspDebug, 0);
  EXPECT_EQ(r.m_nModified, 0);
  EXPECT_TRUE(ui.HelpCalls().empty());
}

}  // namespace
