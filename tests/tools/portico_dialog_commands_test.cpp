// portico edit NAME --dialog and portico vars NAME --dialog: the program without a display says so in
// one line and exits 1; the commands' own code, run here with the scripted presenter, saves what the
// user confirmed in Portico's dialogs and refuses connections whose variables a dialog cannot hold.
#include <gtest/gtest.h>

#include <string>

#include "dialog_commands.h"
#include "omraplatform/scripted_presenter.h"
#include "portico.h"
#include "resources/resource.h"
#include "scripted_ui.h"
#include "shell_run.h"
#include "store.h"
#include "test_support.h"

namespace {

using omra::Key;

std::string cli(const std::string &words, bool stderr_too) {
  // The three display variables are removed so no window can open. stderr_too either folds
  // standard error into the output or discards it, the second way showing standard output alone.
  return "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" PORTICO_PATH "' " + words +
         (stderr_too ? " 2>&1" : " 2>/dev/null");
}

TEST(PorticoDialogCommands, WithoutADisplayBothSaySoInOneLineAndExit1) {
  // Office is added through the command line first, so the dialog commands find it and can fail
  // only for want of a display.
  ASSERT_EQ(omra::test::shell_run(cli("add Office --server host", true)).status, 0);
  for (const char *words : {"edit Office --dialog", "vars Office --dialog"}) {
    omra::test::Outcome run = omra::test::shell_run(cli(words, true));
    EXPECT_EQ(run.status, 1) << words;
    // Exactly one newline in the combined output means a single line.
    EXPECT_EQ(omra::test::count(run.output, "\n"), 1) << run.output;
    EXPECT_NE(run.output.find("no display"), std::string::npos) << run.output;
    EXPECT_EQ(omra::test::shell_run(cli(words, false)).output, "") << words;  // nothing on standard output
  }
  // Field options combined with --dialog, and --dialog given to add, are usage errors with status
  // 2, distinct from the display failure's status 1.
  EXPECT_EQ(omra::test::shell_run(cli("edit Office --dialog --server other", true)).status, 2);
  EXPECT_EQ(omra::test::shell_run(cli("vars Office --dialog --unset X", true)).status, 2);
  EXPECT_EQ(omra::test::shell_run(cli("add Other --server h --dialog", true)).status, 2);
}

class DialogCommandsTest : public omra::test::ScriptedUi {
 protected:
  // Each test starts with one stored connection, Sales, holding a scrambled password and one
  // variable, so the dialogs open on known values. The steps queued on ui are played by the
  // scripted presenter.
  DialogCommandsTest() {
    portico::ConnectionDoc doc;
    doc.name = "Sales";
    doc.server = "db.example.com";
    doc.user = "alice";
    doc.port = "#23341";
    doc.service = "ntrxsrv";
    doc.protocol = "SOCKETS";
    doc.scrambled_password = EncrptConnectPwd("secret");
    doc.variables.push_back({"ZONE", "Time zone", "CET"});
    // Without this write succeeding, every test would start without Sales.
    EXPECT_TRUE(portico::write_connection(doc, true).ok());
  }
  // Runs fn with standard output captured: its exit status and what it printed.
  template <class Fn>
  std::pair<int, std::string> run(Fn fn) {
    // The callback handed to capture_stdout captures nothing and reaches fn only through the void*
    // context. Context carries a pointer to fn back and its status out.
    struct Context {
      Fn *fn;
      int status;
    } context{&fn, -1};
    std::string out = omra::test::capture_stdout(
        [](void *c) {
          auto *ctx = static_cast<Context *>(c);
          ctx->status = (*ctx->fn)();
        },
        &context);
    // status is read after capture_stdout returns; it stays -1 if the callback was never called.
    return {context.status, out};
  }
};

TEST_F(DialogCommandsTest, EditSavesTheConnectionOnOk) {
  // Inspect checks the first dialog before any input: its title, and the password field showing
  // the stored password unscrambled.
  ui.Inspect([](const omra::DialogView &v) {
      EXPECT_EQ(v.title, "Trelio Zentrix Setup");
      EXPECT_EQ(v.Text(IDC_SETUP_PASSWORD), "secret");
    })
      .Type(IDC_SETUP_SERVER, "other.example.com")
      .Type(IDC_SETUP_CONFIRM, "secret")
      .Press(Key::Enter);
  // Looked up as "sales". The store matches Sales without regard to case, and the message keeps
  // the stored spelling.
  auto [status, out] = run([] { return portico::edit_with_dialog("sales", false); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "Saved user connection 'Sales'.\n");
  portico::ConnectionDoc stored;
  ASSERT_TRUE(portico::read_connection(false, "Sales", &stored).ok());
  EXPECT_EQ(stored.server, "other.example.com");
  // The fields the dialog did not touch, the user and the variable, must survive the save.
  EXPECT_EQ(stored.user, "alice");
  ASSERT_EQ(stored.variables.size(), 1u);
  EXPECT_EQ(stored.variables[0].value, "CET");

  // Escape after typing cancels: status 1, and the stored server stays as the first run saved it.
  ui.Type(IDC_SETUP_SERVER, "third").Press(Key::Escape);
  EXPECT_EQ(run([] { return portico::edit_with_dialog("Sales", false); }).first, 1);
  ASSERT_TRUE(portico::read_connection(false, "Sales", &stored).ok());
  EXPECT_EQ(stored.server, "other.example.com");
}

TEST_F(DialogCommandsTest, VarsSavesWhenTheUserSaysYesAtTheEnd) {
  // Inspect asserts that the save group is visible when the variables dialog opens, before the
  // script adds DEPT=42 through the set-variable dialog.
  ui.Inspect([](const omra::DialogView &v) { EXPECT_TRUE(v.Visible(IDC_VARIABLES_SAVE_GROUP)); })
      .Click(IDC_VARIABLES_ADD)
      .Type(IDC_SETVAR_NAME, "DEPT")
      .Type(IDC_SETVAR_VALUE, "42")
      .Press(Key::Enter)
      .Click(IDOK)     // "Save Values" stays at No
      .Answer(IDYES);  // "Save changes to User variables before continuing?"
  auto [status, out] = run([] { return portico::vars_with_dialog("Sales", false, false); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "Saved the variables of user connection 'Sales'.\n");
  portico::ConnectionDoc stored;
  ASSERT_TRUE(portico::read_connection(false, "Sales", &stored).ok());
  // Two variables: ZONE from the fixture and the added DEPT.
  ASSERT_EQ(stored.variables.size(), 2u);

  // Answering No to the question, and pressing Escape on the dialog, each end with status 1.
  ui.Click(IDOK).Answer(IDNO);
  EXPECT_EQ(run([] { return portico::vars_with_dialog("Sales", false, false); }).first, 1);
  ui.Press(Key::Escape);
  EXPECT_EQ(run([] { return portico::vars_with_dialog("Sales", false, false); }).first, 1);
}

TEST_F(DialogCommandsTest, VariablesADialogCannotHoldAreNotPutAtRisk) {
  portico::ConnectionDoc doc;
  ASSERT_TRUE(portico::read_connection(false, "Sales", &doc).ok());
  // A 60-character value is written straight through write_variables, bypassing any dialog.
  doc.variables.push_back({"LONG", "", std::string(60, 'v')});
  ASSERT_TRUE(portico::write_variables(false, "Sales", doc.variables).ok());
  // No dialog is shown (no steps are queued): both refuse at once.
  EXPECT_EQ(run([] { return portico::edit_with_dialog("Sales", false); }).first, 1);
  EXPECT_EQ(run([] { return portico::vars_with_dialog("Sales", false, false); }).first, 1);
  portico::ConnectionDoc stored;
  ASSERT_TRUE(portico::read_connection(false, "Sales", &stored).ok());
  // Both refusals leave the store as it was, the long variable included.
  EXPECT_EQ(stored.variables.size(), 2u);
}

}  // namespace
