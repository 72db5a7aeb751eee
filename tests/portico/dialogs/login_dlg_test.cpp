// The login dialog (508) and the driver's small login prompt (134) run as a user would through the
// scripted presenter: where the focus starts, when Help shows, the blank-entry checks in their order,
// the edit limits, and the working copy that only OK hands back.
#include "dialog_test_support.h"
#include "portico/dialogs/login_dlg.h"
#include "portico/dialogs/login_prompt_dlg.h"

namespace {

using namespace portico_test;
using omra::DialogView;
using omra::Key;

// Baseline used by every login test: every field the dialog checks is non-blank, the debug levels
// are 2 and 3, and there is one variable, ZONE. With nothing empty, Help shows and the focus
// starts on Server. Tests blank out single fields from this start.
CConnectInfo filled() {
  CConnectInfo info;
  info.m_strConnectName = "Sales";
  info.m_strServer = "db.example.com";
  info.m_strUser = "alice";
  info.m_strPassword = "secret";
  info.m_strPath = "cmd.txt";
  info.m_strPortNumber = "#23341";
  info.m_strService = "ntrxsrv";
  info.m_nDebugLevel = 2;
  info.m_nSelTestLevel = 3;
  info.AddVariable("ZONE", "Time zone", "UTC");
  return info;
}

using LoginDlgTest = DialogTest;

// Each run turns one field to blanks and empties the field after it. The focus must land on the
// blanked field, so blanks count as empty and only the first empty field draws the focus. Help
// stays hidden in all six runs, so F1 never opens help.
TEST_F(LoginDlgTest, TheFocusStartsInTheFirstEmptyFieldAndHelpStaysHidden) {
  struct Case {
    CString CConnectInfo::*field;
    int focused;
  };
  // The cases follow the order in which the dialog looks for the first empty field. For example,
  // case 0 blanks Server and empties User, and Server must take the focus.
  const Case cases[] = {
      {&CConnectInfo::m_strServer, IDC_LOGIN_SERVER},   {&CConnectInfo::m_strUser, IDC_LOGIN_USER},
      {&CConnectInfo::m_strPortNumber, IDC_LOGIN_PORT}, {&CConnectInfo::m_strService, IDC_LOGIN_SERVICE},
      {&CConnectInfo::m_strPassword, IDC_LOGIN_PASSWORD}, {&CConnectInfo::m_strPath, IDC_LOGIN_COMMAND_FILE},
  };
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case &c = cases[k];
    CConnectInfo info = filled();
    info.*c.field = "  ";  // blanks only count as empty
    // A later empty field does not draw the focus.
    if (k + 1 < std::size(cases)) info.*cases[k + 1].field = "";
    CLoginDlg dlg(&info, "portico.hlp", nullptr);
    // The suffix is put after "Server Connect - " in the title, as the inspected title shows.
    dlg.m_strTitleSuffix = "Sales";
    ui.Inspect([&c](const DialogView &v) {
        EXPECT_EQ(v.title, "Server Connect - Sales");
        EXPECT_TRUE(v.Focused(c.focused)) << c.focused;
        EXPECT_FALSE(v.Visible(IDC_LOGIN_HELP));
      })
        .Press(Key::F1)
        .Press(Key::Escape);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  }
  // This is checked once, after all six runs: while Help is hidden, F1 made no help call in any of
  // them.
  EXPECT_TRUE(ui.HelpCalls().empty());
}

TEST_F(LoginDlgTest, WithEveryFieldFilledHelpShowsAndOpensContext134) {
  CConnectInfo info = filled();
  CLoginDlg dlg(&info, "portico.hlp", nullptr);
  ui.Inspect([](const DialogView &v) {
      EXPECT_EQ(v.title, "Server Connect - ");
      EXPECT_TRUE(v.Visible(IDC_LOGIN_HELP));
      EXPECT_TRUE(v.Focused(IDC_LOGIN_SERVER));
      EXPECT_EQ(v.Text(IDC_LOGIN_COMMAND_FILE), "cmd.txt");
      EXPECT_TRUE(v.control(IDC_LOGIN_PASSWORD).style & ES_PASSWORD);
      EXPECT_EQ(v.control(IDC_LOGIN_SERVER).text_limit, 100);
      EXPECT_EQ(v.control(IDC_LOGIN_USER).text_limit, 50);
      EXPECT_EQ(v.control(IDC_LOGIN_PASSWORD).text_limit, 50);
      EXPECT_EQ(v.control(IDC_LOGIN_COMMAND_FILE).text_limit, 50);
      EXPECT_EQ(v.control(IDC_LOGIN_PORT).text_limit, 100);
      EXPECT_EQ(v.control(IDC_LOGIN_SERVICE).text_limit, 50);
    })
      .Press(Key::F1)
      .Click(IDC_LOGIN_HELP)
      .Type(IDC_LOGIN_SERVER, std::string(120, 's'))  // a server name longer than 100 cannot be typed
      .Inspect([](const DialogView &v) { EXPECT_EQ(v.Text(IDC_LOGIN_SERVER).size(), 100u); })
      .Press(Key::Escape);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // There are two calls, one from F1 and one from the button, and both have the same file and
  // context.
  ASSERT_EQ(ui.HelpCalls().size(), 2u);
  for (const omra::HelpCall &call : ui.HelpCalls()) {
    EXPECT_EQ(call.file, "portico.hlp");
    EXPECT_EQ(call.data, 134u);
  }
  // Escape throws away the 100 typed characters, and info still holds its own server.
  EXPECT_EQ(info.m_strServer, "db.example.com");
}

// The blank checks go in field order. The first Enter stops at User, which comes before Service.
// After User is fixed, the second Enter stops at Service. Each refusal shows one message box,
// which is answered and then puts the focus back on the field.
TEST_F(LoginDlgTest, BlankRequiredFieldsAreRefusedInOrderThenOkHandsTheCopyBack) {
  CConnectInfo info = filled();
  CLoginDlg dlg(&info, "", nullptr);
  ui.Type(IDC_LOGIN_USER, "   ")
      .Type(IDC_LOGIN_SERVICE, "")
      .Type(IDC_LOGIN_PASSWORD, "")
      .Type(IDC_LOGIN_COMMAND_FILE, "")
      .Press(Key::Enter)
      .Answer(IDOK)
      .Inspect([](const DialogView &v) { EXPECT_TRUE(v.Focused(IDC_LOGIN_USER)); })
      .Type(IDC_LOGIN_USER, "bob  ")
      .Press(Key::Enter)
      .Answer(IDOK)
      .Inspect([](const DialogView &v) { EXPECT_TRUE(v.Focused(IDC_LOGIN_SERVICE)); })
      .Type(IDC_LOGIN_SERVICE, "other ")
      .Press(Key::Enter);
  // Only the third Enter gets past the checks and ends with IDOK. The two earlier refusals give
  // exactly the two message texts.
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(messages(), (std::vector<std::string>{"Blank entry not allowed", "Blank entry not allowed"}));
  // Trailing blanks are trimmed on the way back: "bob  " becomes "bob" and "other " becomes
  // "other".
  EXPECT_EQ(info.m_strUser, "bob");
  EXPECT_EQ(info.m_strService, "other");
  EXPECT_EQ(info.m_strPassword, "");  // password and command file may stay empty
  EXPECT_EQ(info.m_strPath, "");
  EXPECT_EQ(info.m_strServer, "db.example.com");
}

// First run: the trouble-shooting dialog shows 2 and 3, debug is changed to 8 and kept, and ZONE
// is removed. The login dialog is then cancelled, so info keeps debug 2 and its one variable. The
// second run keeps debug 8 and the DSP switch, drops the cancelled seltest 99, removes ZONE and
// ends with OK.
TEST_F(LoginDlgTest, TroubleShootingAndVariablesChangeOnlyTheWorkingCopy) {
  CConnectInfo info = filled();
  {
    CLoginDlg dlg(&info, "", nullptr);
    ui.Click(IDC_LOGIN_TROUBLE_SHOOTING)
        .Inspect([](const DialogView &v) {
          EXPECT_EQ(v.Text(IDC_TROUBLE_DEBUG), "2");
          EXPECT_EQ(v.Text(IDC_TROUBLE_SELTEST), "3");
        })
        .Type(IDC_TROUBLE_DEBUG, "8")
        .Press(Key::Enter)
        .Click(IDC_LOGIN_VARIABLES)
        .Inspect([](const DialogView &v) {
          // Opened from the login dialog, the variables dialog hides its save group.
          EXPECT_FALSE(v.Visible(IDC_VARIABLES_SAVE_GROUP));
          EXPECT_EQ(v.control(IDC_VARIABLES_LIST).rows,
                    (std::vector<std::vector<std::string>>{{"ZONE", "Time zone", "UTC"}}));
        })
        .ClickRow(IDC_VARIABLES_LIST, 0)
        .Click(IDC_VARIABLES_REMOVE)
        .Click(IDOK)
        .Click(IDCANCEL);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(info.m_nDebugLevel, 2);
    EXPECT_EQ(info.m_nVarCount, 1);
  }
  CLoginDlg dlg(&info, "", nullptr);
  ui.Click(IDC_LOGIN_TROUBLE_SHOOTING)
      .Type(IDC_TROUBLE_DEBUG, "8")
      .Click(IDC_TROUBLE_DSP_ON)
      .Press(Key::Enter)
      .Click(IDC_LOGIN_TROUBLE_SHOOTING)
      .Type(IDC_TROUBLE_SELTEST, "99")
      .Press(Key::Escape)  // the second run is cancelled: its change is dropped
      .Click(IDC_LOGIN_VARIABLES)
      .ClickRow(IDC_VARIABLES_LIST, 0)
      .Click(IDC_VARIABLES_REMOVE)
      .Click(IDOK)
      .Click(IDOK);
  // OK copies back the changes kept during this run: debug 8 from the first trouble-shooting run,
  // seltest still 3 because the second run was cancelled, DSP on, and no variables left. The
  // connect name is not touched.
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(info.m_nDebugLevel, 8);
  EXPECT_EQ(info.m_nSelTestLevel, 3);
  EXPECT_EQ(info.m_nDspDebug, 1);
  EXPECT_EQ(info.m_nVarCount, 0);
  EXPECT_EQ(info.m_strConnectName, "Sales");
}

using LoginPromptDlgTest = DialogTest;

// With server and user filled in, the focus starts on the password; with nothing filled in, on
// Server. The user name is checked before the password, so the texts come in that order. User name
// and password are trimmed.
TEST_F(LoginPromptDlgTest, TheFocusFollowsTheUserNameAndBothTextsAreRequired) {
  {
    CLoginPromptDlg dlg;
    dlg.m_strServer = "host";
    dlg.m_strUserName = "alice";
    dlg.m_strTitleSuffix = "Sales DSN";
    ui.Inspect([](const DialogView &v) {
        EXPECT_EQ(v.title, "Server Connect - Sales DSN");
        EXPECT_TRUE(v.Focused(IDC_LOGIN_PASSWORD));
        EXPECT_FALSE(v.Visible(IDC_LOGIN_HELP));
        EXPECT_EQ(v.control(IDC_LOGIN_SERVER).text_limit, 100);
        EXPECT_EQ(v.control(IDC_LOGIN_USER).text_limit, 50);
        EXPECT_EQ(v.control(IDC_LOGIN_PASSWORD).text_limit, 50);
      })
        .Press(Key::F1)  // the Help button is hidden and has no action
        .Press(Key::Escape);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  }
  CLoginPromptDlg dlg;
  ui.Inspect([](const DialogView &v) { EXPECT_TRUE(v.Focused(IDC_LOGIN_SERVER)); })
      .Type(IDC_LOGIN_PASSWORD, "pw")
      .Type(IDC_LOGIN_USER, "  ")
      .Press(Key::Enter)
      .Answer(IDOK)
      .Inspect([](const DialogView &v) { EXPECT_TRUE(v.Focused(IDC_LOGIN_USER)); })
      .Type(IDC_LOGIN_USER, "bob ")
      .Type(IDC_LOGIN_PASSWORD, "   ")
      .Press(Key::Enter)
      .Answer(IDOK)
      .Type(IDC_LOGIN_PASSWORD, "pw ")
      .Type(IDC_LOGIN_SERVER, "server ")
      .Press(Key::Enter);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(ui.HelpCalls().empty());
  EXPECT_EQ(messages(), (std::vector<std::string>{"Must enter user name!", "Must enter password!"}));
  EXPECT_EQ(dlg.m_strUserName, "bob");
  EXPECT_EQ(dlg.m_strPassword, "pw");
  // Unlike the user name and password, the server keeps its trailing blank.
  EXPECT_EQ(dlg.m_strServer, "server ");
}

}  // namespace
