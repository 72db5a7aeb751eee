// The Variables and Set User Variable dialogs run as a user would through the scripted presenter, over
// default variables, initialization variables and blocked names in a real machine store: the list with
// and without the defaults, add, edit and remove with every check in its order, the equivalent-name
// replacement, the upper-casing of a default's name, the ten-variable limit, the save choice and Cancel.
#include "dialog_test_support.h"
#include "portico/dialogs/set_user_variable_dlg.h"
#include "portico/dialogs/variables_dlg.h"

namespace {

using namespace portico_test;
using omra::DialogView;
using omra::Key;

// Message texts exactly as the dialogs show them, letter for letter, including their spelling.
const char *const kLimit = "Cannot add more user defined variables! Reached supported limit.";
const char *const kNoName = "Variable name not specified!";
const char *const kNoValue = "You must enter a value!";
const char *const kExists = "Variable already exists!  Overwirte with this value?";
const char *const kInitialization = "Initialization variable; cannot be applied to current connection!";
const char *const kBlocked = "Invalid name!  Overwirte value of equivalent 'TRELIO_' variable?";

using Rows = std::vector<std::vector<std::string>>;

// Three default variables go into the store, and the record gets its own "ZONE", which overrides a
// default, plus "alpha", which has no default. The record holds "ZONE" before "alpha", and that
// order shows in variables_of.
class VariablesDlgTest : public DialogTest {
 protected:
  VariablesDlgTest() {
    put_default("TRELIO_DATE", "Date format", "DMY");
    put_default("Trelio_Mode", "Run mode", "fast");
    put_default("ZONE", "Time zone", "UTC");
    record.SetConnectName("Sales");
    record.m_hHive = HKEY_CURRENT_USER;
    record.AddEnvVar("ZONE", "Mine", "CET");
    record.AddEnvVar("alpha", "First", "1");
  }
  OmraConnection record;
};

TEST_F(VariablesDlgTest, TheListShowsDefaultsAndTheConnectionsVariablesSorted) {
  CVariablesDlg dlg(&record, "portico.hlp", nullptr, FALSE);
  ui.Inspect([](const DialogView &v) {
      EXPECT_EQ(v.title, "Trelio Zentrix Variables");
      const omra::ControlView &list = v.control(IDC_VARIABLES_LIST);
      EXPECT_EQ(list.columns, (std::vector<std::string>{"Variable Name", "Description", "User Value"}));
      // The three columns fill the list inside its border and vertical scroll bar.
      const omra::Frame f = omra::ScriptedPresenter::kListViewFrame;
      // Usable width is the list's width minus the presenter's frame on both sides.
      int width = list.rect.right - list.rect.left - f.left - f.right;
      ASSERT_EQ(list.column_widths.size(), 3u);
      // The first two columns each get (width + 1) / 3 and the third gets the rest, so the three
      // always add up to width. For example, width 301 gives 100, 100 and 101, and width 299 gives
      // 100, 100 and 99.
      EXPECT_EQ(list.column_widths[0], (width + 1) / 3);
      EXPECT_EQ(list.column_widths[1], (width + 1) / 3);
      EXPECT_EQ(list.column_widths[0] + list.column_widths[1] + list.column_widths[2], width);
      // Rows are sorted ignoring case, so "alpha" comes first. The overriding "ZONE" shows the
      // record's description and value instead of the default's.
      EXPECT_EQ(list.rows, (Rows{{"alpha", "First", "1"},
                                 {"TRELIO_DATE", "Date format", "DMY"},
                                 {"Trelio_Mode", "Run mode", "fast"},
                                 {"ZONE", "Mine", "CET"}}));
      EXPECT_TRUE(v.Checked(IDC_VARIABLES_SHOW_DEFAULTS));
      // The save group and its two radio buttons are hidden when the last constructor argument is
      // FALSE.
      EXPECT_FALSE(v.Visible(IDC_VARIABLES_SAVE_GROUP));
      EXPECT_FALSE(v.Visible(IDC_VARIABLES_SAVE_NO));
      EXPECT_FALSE(v.Visible(IDC_VARIABLES_SAVE_YES));
      EXPECT_TRUE(v.Visible(IDC_VARIABLES_HELP));
    })
      .Click(IDC_VARIABLES_SHOW_DEFAULTS)
      .Inspect([](const DialogView &v) {
        // Only the defaults the connection overrides, and its own variables.
        EXPECT_EQ(v.control(IDC_VARIABLES_LIST).rows, (Rows{{"alpha", "First", "1"}, {"ZONE", "Mine", "CET"}}));
      })
      .Press(Key::F1)
      .Press(Key::Enter);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  ASSERT_EQ(ui.HelpCalls().size(), 1u);
  // F1 in the Variables dialog asks for context 501.
  EXPECT_EQ(ui.HelpCalls()[0].data, 501u);
  EXPECT_EQ(ui.HelpCalls()[0].file, "portico.hlp");
}

// A name of blanks gives kNoName and focuses the name field. A blank value gives kNoValue and
// focuses the value field. Each text is trimmed at both ends but keeps inner spaces, as in "two
// words".
TEST_F(VariablesDlgTest, AddChecksNameAndValueThenSelectsTheNewRow) {
  CVariablesDlg dlg(&record, "", nullptr, FALSE);
  ui.Inspect([](const DialogView &v) {
      EXPECT_FALSE(v.Visible(IDC_VARIABLES_HELP));
      EXPECT_FALSE(v.Enabled(IDC_VARIABLES_HELP));
    })
      .Click(IDC_VARIABLES_ADD)
      .Inspect([](const DialogView &v) {
        EXPECT_EQ(v.title, "Set User Variable");
        EXPECT_TRUE(v.Enabled(IDC_SETVAR_NAME));
        EXPECT_FALSE(v.Visible(IDC_SETVAR_HELP));
      })
      .Type(IDC_SETVAR_NAME, "  ")
      .Press(Key::Enter)
      .Answer(IDOK)
      .Inspect([](const DialogView &v) { EXPECT_TRUE(v.Focused(IDC_SETVAR_NAME)); })
      .Type(IDC_SETVAR_NAME, " beta ")
      .Type(IDC_SETVAR_DESCRIPTION, " Second ")
      .Type(IDC_SETVAR_VALUE, " ")
      .Press(Key::Enter)
      .Answer(IDOK)
      .Inspect([](const DialogView &v) { EXPECT_TRUE(v.Focused(IDC_SETVAR_VALUE)); })
      .Type(IDC_SETVAR_VALUE, " two words ")
      .Press(Key::Enter)
      .Inspect([](const DialogView &v) {
        const omra::ControlView &list = v.control(IDC_VARIABLES_LIST);
        ASSERT_EQ(list.rows.size(), 5u);
        // The new row is appended at the end, not sorted into place, and becomes both the selected
        // and the focused row.
        EXPECT_EQ(list.rows[4], (std::vector<std::string>{"beta", "Second", "two words"}));
        EXPECT_EQ(list.selected_row, 4);
        EXPECT_EQ(list.focused_row, 4);
        EXPECT_TRUE(v.Focused(IDC_VARIABLES_LIST));
      })
      .Press(Key::Enter);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(messages(), (std::vector<std::string>{kNoName, kNoValue}));
  // variables_of gives name=value|description in record order, so the new variable follows the two
  // from the fixture.
  EXPECT_EQ(variables_of(record), (std::vector<std::string>{"ZONE=CET|Mine", "alpha=1|First", "beta=two words|Second"}));
}

// "ALPHA" matches "alpha" ignoring case and asks Yes/No/Cancel. Cancel keeps the Set User Variable
// dialog open, No closes it without storing, and Yes replaces the old variable in place. The name
// is stored as typed, with an empty description.
TEST_F(VariablesDlgTest, AnExistingNameIsOverwrittenOnlyAfterYes) {
  CVariablesDlg dlg(&record, "", nullptr, FALSE);
  ui.Click(IDC_VARIABLES_ADD)
      .Type(IDC_SETVAR_NAME, "ALPHA")
      .Type(IDC_SETVAR_VALUE, "2")
      .Press(Key::Enter)
      .Answer(IDCANCEL)  // stays open
      .Inspect([](const DialogView &v) { EXPECT_EQ(v.title, "Set User Variable"); })
      .Press(Key::Enter)
      .Answer(IDNO)  // cancels the Set User Variable dialog
      .Click(IDC_VARIABLES_ADD)
      .Type(IDC_SETVAR_NAME, "ALPHA")
      .Type(IDC_SETVAR_VALUE, "2")
      .Press(Key::Enter)
      .Answer(IDYES)
      .Inspect([](const DialogView &v) {
        // The row of "alpha" shows the new variable.
        EXPECT_EQ(v.control(IDC_VARIABLES_LIST).rows[0], (std::vector<std::string>{"ALPHA", " ", "2"}));
        // Still four rows: the variable was replaced, not added.
        EXPECT_EQ(v.control(IDC_VARIABLES_LIST).rows.size(), 4u);
      })
      .Press(Key::Enter);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(messages(), (std::vector<std::string>{kExists, kExists, kExists}));
  // Every box in this test is a Yes/No/Cancel question.
  for (const omra::MessageBoxCall &box : ui.MessageBoxes()) EXPECT_EQ(box.type, MB_YESNOCANCEL);
  EXPECT_EQ(variables_of(record), (std::vector<std::string>{"ZONE=CET|Mine", "ALPHA=2|"}));
}

// "trelio_mode" matches the default "Trelio_Mode" ignoring case. It is stored upper-cased without
// any question, and the default's row at index 2 shows the new value with a blank description.
TEST_F(VariablesDlgTest, ADefaultsNameInOtherLettersIsStoredInUpperCase) {
  CVariablesDlg dlg(&record, "", nullptr, FALSE);
  ui.Click(IDC_VARIABLES_ADD)
      .Type(IDC_SETVAR_NAME, "trelio_mode")
      .Type(IDC_SETVAR_VALUE, "slow")
      .Press(Key::Enter)
      .Inspect([](const DialogView &v) {
        // The default's row shows the connection's value now.
        EXPECT_EQ(v.control(IDC_VARIABLES_LIST).rows[2], (std::vector<std::string>{"TRELIO_MODE", " ", "slow"}));
        EXPECT_EQ(v.control(IDC_VARIABLES_LIST).rows.size(), 4u);
      })
      .Press(Key::Enter);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(ui.MessageBoxes().empty());
  EXPECT_EQ(variables_of(record), (std::vector<std::string>{"ZONE=CET|Mine", "alpha=1|First", "TRELIO_MODE=slow|"}));
}

// "date" matches the blocked "DATE" ignoring case. As before, Cancel keeps the dialog open, No
// closes it, and Yes stores the variable under the equivalent "TRELIO_DATE". "NOEQUIV" has an
// empty equivalent, so after Yes the name is kept exactly as typed.
TEST_F(VariablesDlgTest, ABlockedNameIsReplacedByItsEquivalentAfterYes) {
  put_blocked("DATE", "TRELIO_DATE");
  put_blocked("NOEQUIV", "");
  CVariablesDlg dlg(&record, "", nullptr, FALSE);
  ui.Click(IDC_VARIABLES_ADD)
      .Type(IDC_SETVAR_NAME, "date")
      .Type(IDC_SETVAR_VALUE, "YMD")
      .Press(Key::Enter)
      .Answer(IDCANCEL)  // stays open
      .Press(Key::Enter)
      .Answer(IDNO)  // cancels
      .Click(IDC_VARIABLES_ADD)
      .Type(IDC_SETVAR_NAME, "date")
      .Type(IDC_SETVAR_VALUE, "YMD")
      .Press(Key::Enter)
      .Answer(IDYES)
      .Click(IDC_VARIABLES_ADD)
      .Type(IDC_SETVAR_NAME, "noequiv")
      .Type(IDC_SETVAR_VALUE, "x")
      .Press(Key::Enter)
      .Answer(IDYES)  // no equivalent: the name stays
      .Press(Key::Enter);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  // Four questions: Cancel, No and Yes for "date", then Yes for "noequiv".
  EXPECT_EQ(messages(), (std::vector<std::string>{kBlocked, kBlocked, kBlocked, kBlocked}));
  // TRELIO_DATE is a default's name: stored in upper case.
  EXPECT_EQ(variables_of(record),
            (std::vector<std::string>{"ZONE=CET|Mine", "alpha=1|First", "TRELIO_DATE=YMD|", "noequiv=x|"}));
}

// The last constructor argument TRUE shows the save group with "No" checked. An initialization
// variable draws an OK warning but is stored anyway. A blocked name whose equivalent is an
// initialization variable draws the blocked question and then the warning again.
TEST_F(VariablesDlgTest, TheSaveChoiceWarnsOfInitializationVariablesAndReportsYes) {
  put_initialization("STARTUP");
  put_initialization("TRELIO_LANG");
  put_blocked("LANG", "TRELIO_LANG");
  CVariablesDlg dlg(&record, "", nullptr, TRUE);
  ui.Inspect([](const DialogView &v) {
      EXPECT_TRUE(v.Visible(IDC_VARIABLES_SAVE_GROUP));
      EXPECT_TRUE(v.Visible(IDC_VARIABLES_SAVE_NO));
      EXPECT_TRUE(v.Visible(IDC_VARIABLES_SAVE_YES));
      EXPECT_TRUE(v.Checked(IDC_VARIABLES_SAVE_NO));
      EXPECT_FALSE(v.Checked(IDC_VARIABLES_SAVE_YES));
    })
      .Click(IDC_VARIABLES_ADD)
      .Type(IDC_SETVAR_NAME, "startup")
      .Type(IDC_SETVAR_VALUE, "1")
      .Press(Key::Enter)
      .Answer(IDOK)  // the warning; the variable is still taken
      .Click(IDC_VARIABLES_ADD)
      .Type(IDC_SETVAR_NAME, "LANG")
      .Type(IDC_SETVAR_VALUE, "de")
      .Press(Key::Enter)
      .Answer(IDYES)  // take the equivalent, which is an initialization variable: warned again
      .Answer(IDOK)
      .Click(IDC_VARIABLES_SAVE_YES)
      .Press(Key::Enter);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  // Choosing the Yes radio button before OK gives 1.
  EXPECT_EQ(dlg.m_nSaveAnswer, 1);
  EXPECT_EQ(messages(), (std::vector<std::string>{kInitialization, kBlocked, kInitialization}));
  // "startup" keeps its typed case because it matches no default. "TRELIO_LANG" comes from the
  // blocked-name table.
  EXPECT_EQ(variables_of(record),
            (std::vector<std::string>{"ZONE=CET|Mine", "alpha=1|First", "startup=1|", "TRELIO_LANG=de|"}));
}

// The initialization check runs before the blocked check, which is why kInitialization comes
// first. It runs a second time when Yes keeps a name that has no equivalent.
TEST_F(VariablesDlgTest, AKeptBlockedNameIsCheckedAgainAsAnInitializationVariable) {
  // A blocked name without an equivalent that is also an initialization variable: after Yes the name
  // stays and the initialization check runs again on it.
  put_initialization("OLDSTART");
  put_blocked("OLDSTART", "");
  CVariablesDlg dlg(&record, "", nullptr, TRUE);
  ui.Click(IDC_VARIABLES_ADD)
      .Type(IDC_SETVAR_NAME, "oldstart")
      .Type(IDC_SETVAR_VALUE, "1")
      .Press(Key::Enter)
      .Answer(IDOK)
      .Answer(IDYES)
      .Answer(IDOK)
      .Press(Key::Enter);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(messages(), (std::vector<std::string>{kInitialization, kBlocked, kInitialization}));
  EXPECT_EQ(variables_of(record), (std::vector<std::string>{"ZONE=CET|Mine", "alpha=1|First", "oldstart=1|"}));
}

TEST_F(VariablesDlgTest, TheTenVariableLimitHoldsOnAddAndEdit) {
  // V2 to V9 add eight variables to the fixture's two, which reaches the limit of ten.
  for (int i = 2; i < 10; ++i) record.AddEnvVar(("V" + std::to_string(i)).c_str(), "", "x");
  ASSERT_EQ(record.m_nEnvVarCount, 10);
  CVariablesDlg dlg(&record, "", nullptr, FALSE);
  // At the limit, Add shows kLimit and opens no Set User Variable dialog.
  ui.Click(IDC_VARIABLES_ADD)  // no Set User Variable dialog: the message at once
      .Answer(IDOK)
      .Inspect([](const DialogView &v) { EXPECT_EQ(v.title, "Trelio Zentrix Variables"); })
      // Editing a default the connection does not override would add an eleventh: the row shows the
      // new texts, the record stays as it was.
      .ClickRow(IDC_VARIABLES_LIST, 1)
      .Click(IDC_VARIABLES_EDIT)
      .Inspect([](const DialogView &v) {
        EXPECT_EQ(v.Text(IDC_SETVAR_NAME), "TRELIO_DATE");
        // When editing, the name field is read-only.
        EXPECT_FALSE(v.Enabled(IDC_SETVAR_NAME));
      })
      .Type(IDC_SETVAR_VALUE, "MDY")
      .Press(Key::Enter)
      .Inspect([](const DialogView &v) {
        // The row shows MDY, but the record is unchanged and no second kLimit appears, so an edit
        // that would add an eleventh variable is not stored.
        EXPECT_EQ(v.control(IDC_VARIABLES_LIST).rows[1], (std::vector<std::string>{"TRELIO_DATE", "Date format", "MDY"}));
      })
      .Click(IDOK);  // the focus is on the button clicked last: Enter would click it again
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(messages(), (std::vector<std::string>{kLimit}));
  EXPECT_EQ(record.m_nEnvVarCount, 10);
  EXPECT_EQ(variables_of(record)[0], "ZONE=CET|Mine");
}

// Editing a default the record does not override appends a variable under the default's name as
// shown, keeping the default's description. Editing the record's own "alpha" replaces it in place
// without a question. F1 in Set User Variable asks for context 502.
TEST_F(VariablesDlgTest, EditingADefaultMakesItAUserVariableAndEditingAVariableReplacesIt) {
  CVariablesDlg dlg(&record, "portico.hlp", nullptr, FALSE);
  ui.DoubleClickRow(IDC_VARIABLES_LIST, 2)  // Trelio_Mode, not overridden
      .Inspect([](const DialogView &v) {
        EXPECT_EQ(v.Text(IDC_SETVAR_NAME), "Trelio_Mode");
        EXPECT_EQ(v.Text(IDC_SETVAR_DESCRIPTION), "Run mode");
        EXPECT_EQ(v.Text(IDC_SETVAR_VALUE), "fast");
        EXPECT_TRUE(v.Visible(IDC_SETVAR_HELP));
      })
      .Press(Key::F1)
      .Type(IDC_SETVAR_VALUE, "slow")
      .Press(Key::Enter)
      .ClickRow(IDC_VARIABLES_LIST, 0)
      .Click(IDC_VARIABLES_EDIT)  // alpha: replaced in place, without asking
      .Type(IDC_SETVAR_DESCRIPTION, "")
      .Type(IDC_SETVAR_VALUE, "one")
      .Press(Key::Enter)
      .Inspect([](const DialogView &v) {
        const omra::ControlView &list = v.control(IDC_VARIABLES_LIST);
        EXPECT_EQ(list.rows[0], (std::vector<std::string>{"alpha", " ", "one"}));
        EXPECT_EQ(list.rows[2], (std::vector<std::string>{"Trelio_Mode", "Run mode", "slow"}));
      })
      .Click(IDOK);  // the focus is on the button clicked last: Enter would click it again
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(ui.MessageBoxes().empty());
  ASSERT_EQ(ui.HelpCalls().size(), 1u);
  EXPECT_EQ(ui.HelpCalls()[0].data, 502u);
  // "alpha" keeps its place with an empty description, and "Trelio_Mode" is appended after it.
  EXPECT_EQ(variables_of(record), (std::vector<std::string>{"ZONE=CET|Mine", "alpha=one|", "Trelio_Mode=slow|Run mode"}));
}

// The record holds the blocked "DATE" itself. Editing it and answering Yes stores the equivalent
// "TRELIO_DATE" with the same value and description, and "DATE" stays. The list is then refilled
// and the equivalent's row selected.
TEST_F(VariablesDlgTest, EditingABlockedNameStoresTheEquivalentAndTheListFollows) {
  put_blocked("DATE", "TRELIO_DATE");
  record.AddEnvVar("DATE", "Old style", "YMD");
  CVariablesDlg dlg(&record, "", nullptr, FALSE);
  ui.Inspect([](const DialogView &v) { EXPECT_EQ(v.control(IDC_VARIABLES_LIST).rows[1][0], "DATE"); })
      .DoubleClickRow(IDC_VARIABLES_LIST, 1)
      .Press(Key::Enter)
      .Answer(IDYES)
      .Inspect([](const DialogView &v) {
        // The list is filled again: the default's row now shows the connection's variable.
        EXPECT_EQ(v.control(IDC_VARIABLES_LIST).rows,
                  (Rows{{"alpha", "First", "1"}, {"DATE", "Old style", "YMD"}, {"TRELIO_DATE", "Old style", "YMD"},
                        {"Trelio_Mode", "Run mode", "fast"}, {"ZONE", "Mine", "CET"}}));
        // Row 2 is "TRELIO_DATE" in the refilled, sorted list.
        EXPECT_EQ(v.control(IDC_VARIABLES_LIST).selected_row, 2);
      })
      .Click(IDOK);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(messages(), (std::vector<std::string>{kBlocked}));
  EXPECT_EQ(variables_of(record), (std::vector<std::string>{"ZONE=CET|Mine", "alpha=1|First", "DATE=YMD|Old style",
                                                            "TRELIO_DATE=YMD|Old style"}));
}

// Remove with no selection does nothing, and on a plain default it does nothing either. On the
// overridden "ZONE" it removes the record's variable but keeps the default's row. On "alpha" it
// removes both the variable and its row.
TEST_F(VariablesDlgTest, RemoveKeepsAnOverriddenDefaultsRowAndIgnoresAPlainDefault) {
  CVariablesDlg dlg(&record, "", nullptr, FALSE);
  ui.Click(IDC_VARIABLES_REMOVE)  // nothing selected: nothing happens
      .ClickRow(IDC_VARIABLES_LIST, 1)  // TRELIO_DATE, not overridden
      .Click(IDC_VARIABLES_REMOVE)
      .ClickRow(IDC_VARIABLES_LIST, 3)  // ZONE, overridden
      .Click(IDC_VARIABLES_REMOVE)
      .ClickRow(IDC_VARIABLES_LIST, 0)  // alpha, the connection's own
      .Click(IDC_VARIABLES_REMOVE)
      .Inspect([](const DialogView &v) {
        // "ZONE" falls back to the default's description, and its value column becomes blank
        // rather than showing the default's "UTC".
        EXPECT_EQ(v.control(IDC_VARIABLES_LIST).rows, (Rows{{"TRELIO_DATE", "Date format", "DMY"},
                                                             {"Trelio_Mode", "Run mode", "fast"},
                                                             {"ZONE", "Time zone", " "}}));
      })
      .Click(IDOK);  // the focus is on the button clicked last: Enter would click it again
  EXPECT_EQ(dlg.DoModal(), IDOK);
  // Both of the record's variables are gone.
  EXPECT_EQ(record.m_nEnvVarCount, 0);
}

// Escape after a removal and an addition restores the record's variables exactly as they were
// before the dialog opened.
TEST_F(VariablesDlgTest, CancelRestoresTheRecordsVariables) {
  CVariablesDlg dlg(&record, "", nullptr, FALSE);
  ui.ClickRow(IDC_VARIABLES_LIST, 0)
      .Click(IDC_VARIABLES_REMOVE)
      .Click(IDC_VARIABLES_ADD)
      .Type(IDC_SETVAR_NAME, "gamma")
      .Type(IDC_SETVAR_VALUE, "3")
      .Press(Key::Enter)
      .Press(Key::Escape);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // The removed "alpha" is back, and the added "gamma" is gone.
  EXPECT_EQ(variables_of(record), (std::vector<std::string>{"ZONE=CET|Mine", "alpha=1|First"}));
}

// Texts longer than the record can hold are cut. A 30-character name is kept whole, a
// 120-character description keeps 99 characters, and a 30-character value keeps 18. The new row
// shows the cut texts.
TEST_F(VariablesDlgTest, LongTextsAreCutToTheSlotAndTheRowShowsWhatIsStored) {
  CVariablesDlg dlg(&record, "", nullptr, FALSE);
  std::string name(30, 'N'), value(30, 'v'), description(120, 'd');
  ui.Click(IDC_VARIABLES_ADD)
      .Type(IDC_SETVAR_NAME, std::string(60, 'N'))  // the field takes 48
      .Inspect([](const DialogView &v) { EXPECT_EQ(v.Text(IDC_SETVAR_NAME).size(), 48u); })
      .Type(IDC_SETVAR_NAME, name)
      .Type(IDC_SETVAR_DESCRIPTION, description)
      .Type(IDC_SETVAR_VALUE, value)
      .Press(Key::Enter)
      .Inspect([&](const DialogView &v) {
        const omra::ControlView &list = v.control(IDC_VARIABLES_LIST);
        // The row shows the stored texts, not what was typed.
        EXPECT_EQ(list.rows.back(), (std::vector<std::string>{name, std::string(99, 'd'), std::string(18, 'v')}));
      })
      .Press(Key::Enter);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  ASSERT_EQ(record.m_nEnvVarCount, 3);
  // The name and value share one entry joined by "=". The description is held in a separate array
  // at the same index.
  EXPECT_EQ(std::string(record.m_szEnvVars[2]), name + "=" + std::string(18, 'v'));
  EXPECT_EQ(std::string(record.m_szEnvVarDescs[2]), std::string(99, 'd'));
}

}  // namespace
