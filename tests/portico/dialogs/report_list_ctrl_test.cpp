// CReportListCtrl on a dialog run through the scripted presenter: columns, rows with item data, the
// blank shown for an empty text, the row count, the selection search that follows the user's clicks,
// and the name=value pair text.
#include <gtest/gtest.h>

#include <functional>

#include "portico/dialogs/report_list_ctrl.h"
#include "omraplatform/dialog.h"
#include "scripted_ui.h"

namespace {

constexpr int kList = 100;
constexpr UINT kListDialog = 9100;

const DialogControl kControls[] = {
    {kList, ControlKind::ListView, "", LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 7, 7, 200, 80},
    {IDOK, ControlKind::PushButton, "OK", BS_DEFPUSHBUTTON, 7, 92, 50, 14},
};
const DialogTemplate kDialogs[] = {
    {kListDialog, nullptr, "List", 214, 112, WS_POPUP | WS_CAPTION, kControls, std::size(kControls)}};
const ModuleResources kResources{kDialogs, std::size(kDialogs), nullptr, 0, nullptr, 0};
struct AppResources {
  AppResources() { AfxGetAppModuleState()->SetResources(&kResources); }
} g_resources;

// A dialog that hands its list to the test while it runs.
class CListDlg : public CDialog {
 public:
  CListDlg() : CDialog(kListDialog) {}
  CReportListCtrl list;
  std::function<void(CReportListCtrl &)> on_init;
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    if (on_init) on_init(list);
    return TRUE;
  }
  void DoDataExchange(CDataExchange *dx) override { DDX_Control(dx, kList, list); }
};

using ReportListCtrlTest = omra::test::ScriptedUi;
using omra::DialogView;

int a = 1, b = 2, c = 3;  // item data the rows point to

TEST_F(ReportListCtrlTest, ColumnsRowsAndTheRowCount) {
  CListDlg dlg;
  dlg.on_init = [](CReportListCtrl &list) {
    LPCTSTR headings[] = {"Name", "Description", nullptr};
    list.SetColumns(headings);
    LPCTSTR row_a[] = {"alpha", "", nullptr};
    LPCTSTR row_b[] = {"beta", "second", nullptr};
    LPCTSTR row_c[] = {"gamma", "third", nullptr};
    EXPECT_EQ(list.AddItem(&a, row_a), 0);
    EXPECT_EQ(list.AddItem(&b, row_b), 1);
    EXPECT_EQ(list.AddItem(&c, row_c), 2);
    EXPECT_EQ(list.GetRowCount(), 3);
  };
  CReportListCtrl *list = &dlg.list;
  ui.Inspect([](const DialogView &v) {
      const omra::ControlView &l = v.control(kList);
      ASSERT_EQ(l.columns, (std::vector<std::string>{"Name", "Description"}));
      // Header width plus 15 pixels, in the scripted presenter's 6-pixel characters.
      EXPECT_EQ(l.column_widths, (std::vector<int>{4 * 6 + 15, 11 * 6 + 15}));
      ASSERT_EQ(l.rows.size(), 3u);
      EXPECT_EQ(l.rows[0], (std::vector<std::string>{"alpha", " "}));  // empty shows as one blank
      EXPECT_EQ(l.row_data[1], reinterpret_cast<LPARAM>(&b));
    })
      .Inspect([list](const DialogView &) {
        LPCTSTR changed[] = {"BETA", "", nullptr};
        EXPECT_TRUE(list->UpdateItem(&b, changed));
        int missing = 0;
        EXPECT_FALSE(list->UpdateItem(&missing, changed));
        EXPECT_FALSE(list->RemoveItem(nullptr));
        EXPECT_FALSE(list->RemoveItem(&missing));
        EXPECT_TRUE(list->RemoveItem(&a));
        EXPECT_EQ(list->GetRowCount(), 2);
      })
      .Inspect([list](const DialogView &v) {
        const omra::ControlView &l = v.control(kList);
        ASSERT_EQ(l.rows.size(), 2u);
        EXPECT_EQ(l.rows[0], (std::vector<std::string>{"BETA", " "}));
        EXPECT_EQ(l.rows[1][0], "gamma");
        list->DeleteItems(0);
        EXPECT_EQ(list->GetRowCount(), 1);
        EXPECT_EQ(list->GetItemText(0, 0), "gamma");
        list->DeleteItems(5);  // no such row: nothing changes
        EXPECT_EQ(list->GetRowCount(), 1);
        LPCTSTR more[] = {"delta", "fourth", nullptr};
        list->AddItem(&a, more);
        list->DeleteItems(-1);
        EXPECT_EQ(list->GetRowCount(), 0);
        EXPECT_EQ(list->GetItemCount(), 0);
        // Setting the columns again drops every row first.
        list->AddItem(&a, more);
        LPCTSTR one[] = {"Only", nullptr};
        list->SetColumns(one);
        EXPECT_EQ(list->GetItemCount(), 0);
        EXPECT_EQ(list->GetRowCount(), 0);
        EXPECT_EQ(list->GetColumnCount(), 1);
      })
      .Press(omra::Key::Enter);
  EXPECT_EQ(dlg.DoModal(), IDOK);
}

TEST_F(ReportListCtrlTest, TheSelectionSearchFollowsClicksAndRemembersTheLastRow) {
  CListDlg dlg;
  dlg.on_init = [](CReportListCtrl &list) {
    LPCTSTR headings[] = {"Name", nullptr};
    list.SetColumns(headings);
    for (int *data : {&a, &b, &c}) {
      LPCTSTR texts[] = {data == &a ? "a" : data == &b ? "b" : "c", nullptr};
      list.AddItem(data, texts);
    }
    // Nothing selected yet: no index was ever remembered.
    EXPECT_EQ(list.GetSelection(), -1);
    EXPECT_EQ(list.GetSelectedData(), nullptr);
  };
  CReportListCtrl *list = &dlg.list;
  ui.ClickRow(kList, 2)
      .Inspect([list](const DialogView &) {
        // The click ran the search: the row and its record are remembered.
        EXPECT_EQ(list->GetSelectedIndex(), 2);
        EXPECT_EQ(list->GetSelectedData(), &c);
        EXPECT_EQ(list->GetNextSelected(-1), 2);
        EXPECT_EQ(list->GetNextSelected(2), -1);
        // The user clears the selection and the focus: the search gives the index remembered before
        // and forgets the record.
        omra::UserMovesSelection(list->m_hWnd, {}, -1);
        EXPECT_EQ(list->GetSelection(), 2);
        EXPECT_EQ(list->GetSelectedData(), nullptr);
        // A focused row counts as well as a selected one.
        omra::UserMovesSelection(list->m_hWnd, {}, 1);
        EXPECT_EQ(list->GetSelection(), 1);
        EXPECT_EQ(list->GetSelectedData(), &b);
      })
      .Press(omra::Key::Enter);
  EXPECT_EQ(dlg.DoModal(), IDOK);
}

TEST_F(ReportListCtrlTest, PairsTextFillsTwoColumnsAndComesBackJoined) {
  CListDlg dlg;
  dlg.on_init = [](CReportListCtrl &list) {
    LPCTSTR headings[] = {"Name", "Value", nullptr};
    list.SetColumns(headings);
    EXPECT_EQ(list.GetPairs(), "");
    LPCTSTR old[] = {"old", "row", nullptr};
    list.AddItem(&a, old);
    list.SetPairs("A = 1;B=  2 ;no pair; C=x=y");
  };
  CReportListCtrl *list = &dlg.list;
  ui.Inspect([list](const DialogView &v) {
      const omra::ControlView &l = v.control(kList);
      ASSERT_EQ(l.rows.size(), 3u);
      EXPECT_EQ(l.rows[0], (std::vector<std::string>{"A", "1"}));
      EXPECT_EQ(l.rows[1], (std::vector<std::string>{"B", "2 "}));
      EXPECT_EQ(l.rows[2], (std::vector<std::string>{" C", "x=y"}));
      EXPECT_EQ(list->GetRowCount(), 3);
      EXPECT_EQ(list->GetPairs(), "A = 1; B = 2 ;  C = x=y");
    })
      .Press(omra::Key::Enter);
  EXPECT_EQ(dlg.DoModal(), IDOK);
}

}  // namespace
