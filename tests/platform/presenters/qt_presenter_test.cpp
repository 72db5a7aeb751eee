// The Qt presenter offscreen: real widgets from a template, typed into and clicked with QTest while the
// dialog runs modally, message boxes as QMessageBox, and a screenshot in the build tree.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "omraplatform/dialog.h"
#include "omraplatform/presenter.h"

namespace {

// The control ids, shared by the template rows, the data exchange and the message map; a click on
// the kAsk button reaches OnAsk through ON_BN_CLICKED.
enum : int { kName = 101, kLevel = 102, kAsk = 103 };

// The test takes the two edits in the order they appear here (name first, then level), and
// ES_NUMBER on kLevel is what makes its line edit drop the x typed into "4x2".
const DialogControl kControls[] = {
    {IDC_STATIC, ControlKind::Static, "&Name:", SS_LEFT, 7, 9, 40, 8},
    {kName, ControlKind::Edit, "", ES_AUTOHSCROLL, 50, 7, 100, 12},
    {IDC_STATIC, ControlKind::Static, "&Level:", SS_LEFT, 7, 25, 40, 8},
    {kLevel, ControlKind::Edit, "", ES_NUMBER, 50, 23, 40, 12},
    {kAsk, ControlKind::PushButton, "&Ask", BS_PUSHBUTTON, 7, 45, 50, 14},
    {IDOK, ControlKind::PushButton, "OK", BS_DEFPUSHBUTTON, 100, 45, 50, 14},
};
const DialogTemplate kDialogs[] = {
    {7000, nullptr, "Qt Presenter Test", 160, 66, WS_CAPTION | WS_POPUP, kControls, std::size(kControls)}};
// Every kind of control, as the connection dialogs use them.
const DialogControl kAllKinds[] = {
    {201, ControlKind::Tab, "", 0, 7, 7, 246, 100},
    {IDC_STATIC, ControlKind::Static, "&Connection Configurations:", SS_LEFT, 14, 26, 150, 8},
    {202, ControlKind::ListView, "", LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 14, 36, 232, 64},
    {IDC_STATIC, ControlKind::GroupBox, "IPC Client Debug", BS_GROUPBOX, 7, 112, 120, 28},
    {203, ControlKind::RadioButton, "Disable", BS_AUTORADIOBUTTON | WS_GROUP, 14, 124, 50, 10},
    {204, ControlKind::RadioButton, "Enable", BS_AUTORADIOBUTTON, 70, 124, 50, 10},
    {205, ControlKind::CheckBox, "Sc&heduler Server", BS_AUTOCHECKBOX | WS_GROUP, 135, 114, 110, 10},
    {IDC_STATIC, ControlKind::Static, "&Password", SS_LEFT, 135, 130, 40, 8},
    {206, ControlKind::Edit, "secret", ES_PASSWORD | ES_AUTOHSCROLL, 178, 128, 75, 12},
    {207, ControlKind::Icon, "", SS_ICON, 7, 148, 21, 20},
    {IDC_STATIC, ControlKind::Static,
     "A connection configuration stores information on how to connect to the specified server.", SS_LEFT, 35,
     146, 160, 24},
    {IDOK, ControlKind::PushButton, "&Connect", BS_DEFPUSHBUTTON, 203, 152, 50, 14},
};
// A sorted report list, as the connection list's.
const DialogControl kSortedList[] = {
    {301, ControlKind::ListView, "", LVS_REPORT | LVS_SINGLESEL | LVS_SORTASCENDING, 7, 7, 200, 100},
};
// The resource table the dialogs are looked up in by id: 7000 for the modal test, 7001 for the
// control gallery and 7002 for the sorted list.
const DialogTemplate kDialogs2[] = {
    {7000, nullptr, "Qt Presenter Test", 160, 66, WS_CAPTION | WS_POPUP, kControls, std::size(kControls)},
    {7001, nullptr, "Every Control", 260, 172, WS_CAPTION | WS_POPUP, kAllKinds, std::size(kAllKinds)},
    {7002, nullptr, "Sorted List", 214, 114, WS_CAPTION | WS_POPUP, kSortedList, std::size(kSortedList)},
};
// Only the dialog table is given; the other two table and count pairs are left null and zero.
const ModuleResources kResources{kDialogs2, std::size(kDialogs2), nullptr, 0, nullptr, 0};

// The field values are what the edits show when the dialog opens ("start" is checked there), and
// they take the typed text back when OK closes the dialog.
class CQtTestDlg : public CDialog {
 public:
  CQtTestDlg() : CDialog(7000) {}
  CString name = "start";
  int level = 1;
  int answer = 0;
  // DDV_MinMaxInt holds level to 0..99, so the typed 42 passes validation.
  void DoDataExchange(CDataExchange *dx) override {
    DDX_Text(dx, kName, name);
    DDX_Text(dx, kLevel, level);
    DDV_MinMaxInt(dx, level, 0, 99);
  }
  // AfxMessageBox returns the id of the button pressed, so clicking No in the box leaves answer at
  // IDNO.
  void OnAsk() { answer = AfxMessageBox("Really?", MB_YESNO | MB_ICONQUESTION); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CQtTestDlg, CDialog)
  ON_BN_CLICKED(kAsk, OnAsk)
END_MESSAGE_MAP()

QPushButton *button(QWidget *dialog, const QString &text) {
  // The match is on the exact text, mnemonic ampersand included, so callers ask for "&Ask" and not
  // "Ask".
  for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
    if (b->text() == text) return b;
  }
  // nullptr when no button has that text.
  return nullptr;
}

// Runs fn once the event loop of the next modal window runs (fn finds it as the active modal widget).
void when_shown(std::function<void(QWidget *)> fn) {
  // The 50 ms delay lets DoModal, or the message box, start its own event loop before fn looks for
  // the active modal widget.
  QTimer::singleShot(50, qApp, [fn] {
    QWidget *modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    fn(modal);
  });
}

TEST(QtPresenterTest, TypingAndClickingThroughRealWidgets) {
  // Set before QApplication is built, so Qt picks the offscreen platform and no display is needed.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Static because QApplication keeps references to argc and argv for as long as it lives.
  static int argc = 1;
  static char name[] = "qt_presenter_test";
  static char *argv[] = {name, nullptr};
  QApplication app(argc, argv);  // the presenter uses the program's own application object
  // This must come before any CDialog is made, so that id 7000 resolves to the template above.
  AfxGetAppModuleState()->SetResources(&kResources);

  CQtTestDlg dlg;
  // Queued before DoModal, because DoModal does not return until the dialog is closed.
  when_shown([](QWidget *dialog) {
    EXPECT_EQ(dialog->windowTitle(), "Qt Presenter Test");
    auto edits = dialog->findChildren<QLineEdit *>();
    ASSERT_EQ(edits.size(), 2);
    EXPECT_EQ(edits[0]->text(), "start");
    // selectAll makes the typed text replace "start" instead of adding to it.
    edits[0]->selectAll();
    QTest::keyClicks(edits[0], "typed in Qt");
    edits[1]->selectAll();
    QTest::keyClicks(edits[1], "4x2");  // the digits-only field refuses the x
    EXPECT_EQ(edits[1]->text(), "42");
    // Taken while the dialog is still open and before Ask is clicked, so the image shows the typed
    // values.
    EXPECT_TRUE(omra::GetPresenter()->Screenshot(omra::InnermostDialog(), OMRA_SCREENSHOT_DIR "/qt_test_dialog.png"));
    // Queued before the Ask click, since the box opens during that click and needs a callback
    // already waiting to answer it.
    when_shown([](QWidget *box) {
      auto *message = qobject_cast<QMessageBox *>(box);
      ASSERT_NE(message, nullptr);
      EXPECT_EQ(message->text(), "Really?");
      QTest::mouseClick(message->button(QMessageBox::No), Qt::LeftButton);
    });
    QTest::mouseClick(button(dialog, "&Ask"), Qt::LeftButton);
    // OK ends DoModal with IDOK and runs the data exchange that fills name and level.
    QTest::mouseClick(button(dialog, "OK"), Qt::LeftButton);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.name, "typed in Qt");
  EXPECT_EQ(dlg.level, 42);
  EXPECT_EQ(dlg.answer, IDNO);
  EXPECT_TRUE(omra::QtPresenterLoaded());

  // A modeless dialog with every kind of control, filled by the program, for the eye.
  CDialog all;
  // Create makes a modeless dialog and returns at once, so the test fills it directly instead of
  // through a callback.
  ASSERT_TRUE(all.Create(7001));
  auto *tabs = static_cast<CTabCtrl *>(all.GetDlgItem(201));
  tabs->InsertItem(0, "System Connections");
  tabs->InsertItem(1, "User Connections");
  auto *list = static_cast<CListCtrl *>(all.GetDlgItem(202));
  // Each column is as wide as its header text plus 15.
  list->InsertColumn(0, "Connection Name", LVCFMT_LEFT, list->GetStringWidth("Connection Name") + 15);
  list->InsertColumn(1, "Server Name", LVCFMT_LEFT, list->GetStringWidth("Server Name") + 15);
  list->InsertColumn(2, "User Name", LVCFMT_LEFT, list->GetStringWidth("User Name") + 15);
  for (const char *row : {"Accounts", "Payroll", "Warehouse"}) {
    int i = list->InsertItem(list->GetItemCount(), row);
    list->SetItemText(i, 1, "zentrix.example.com");
    list->SetItemText(i, 2, "operator");
  }
  // Selects and focuses row 1, "Payroll".
  list->SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  // Checks 204 and clears every other button in the range 203..204.
  all.CheckRadioButton(203, 204, 204);
  all.CheckDlgButton(205, BST_CHECKED);
  static_cast<CStatic *>(all.GetDlgItem(207))->SetIcon(::LoadIcon(nullptr, IDI_INFORMATION));
  all.ShowWindow(SW_SHOW);
  // The modeless dialog is addressed by its m_hWnd, where the modal one was found through
  // InnermostDialog.
  EXPECT_TRUE(omra::GetPresenter()->Screenshot(all.m_hWnd, OMRA_SCREENSHOT_DIR "/qt_every_control.png"));

  // A sorted list filled row by row with 1,000 rows in no order, then changed in place: the widget
  // shows every row of the model in the model's order, and two columns as wide as the list's client
  // area fill it without a horizontal scroll bar.
  CDialog sorted;
  ASSERT_TRUE(sorted.Create(7002));
  auto *rows = static_cast<CListCtrl *>(sorted.GetDlgItem(301));
  RECT client{};
  rows->GetClientRect(&client);
  // The second column takes the remainder, so an odd width still sums exactly: a client width of
  // 301 gives 150 and 151.
  rows->InsertColumn(0, "Name", LVCFMT_LEFT, client.right / 2);
  rows->InsertColumn(1, "Value", LVCFMT_LEFT, client.right - client.right / 2);
  for (int i = 0; i < 1000; ++i) {
    // i = 0 gives 0, i = 1 gives 919, i = 2 gives 15838 % 1000 = 838; since 7919 shares no factor
    // with 1000, the thousand values of i give the thousand numbers once each.
    int n = i * 7919 % 1000;  // every number below 1,000 once, in no order
    char row_name[16];
    std::snprintf(row_name, sizeof row_name, "Row %04d", n);
    // The list sorts, so the index it returns need not be the count it was asked for; the value
    // text goes to that returned index.
    int at = rows->InsertItem(rows->GetItemCount(), row_name);
    rows->SetItemText(at, 1, std::to_string(n).c_str());
  }
  // Done in this order so both indexes refer to the sorted list: 500 removes "Row 0500", then 0
  // removes "Row 0000", leaving 998 rows with "Row 0001" first and "Row 0011" at index 10.
  rows->DeleteItem(500);
  rows->DeleteItem(0);
  rows->SetItemText(10, 1, "changed");
  rows->SetItemState(20, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  sorted.ShowWindow(SW_SHOW);
  // Lets pending events run so the widget has taken the model's changes before it is read.
  QApplication::processEvents();
  auto *view = static_cast<QWidget *>(static_cast<QDialog *>(sorted.m_hWnd->view));
  auto *tree = view->findChild<QTreeWidget *>();
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(rows->GetItemCount(), 998);
  ASSERT_EQ(tree->topLevelItemCount(), 998);
  EXPECT_EQ(rows->GetItemText(0, 0), "Row 0001");
  EXPECT_EQ(rows->GetItemText(10, 1), "changed");
  // The mismatches are gathered into one string so that a single failure reports every differing
  // row at once.
  std::string differences;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    for (int column = 0; column < 2; ++column) {
      std::string shown = tree->topLevelItem(i)->text(column).toStdString();
      std::string model(static_cast<LPCTSTR>(rows->GetItemText(i, column)));
      if (shown != model) differences += "row " + std::to_string(i) + ": " + shown + " for " + model + "; ";
    }
  }
  EXPECT_EQ(differences, "");
  EXPECT_TRUE(tree->topLevelItem(20)->isSelected());
  EXPECT_EQ(tree->selectedItems().size(), 1);
  // 998 rows cannot fit in the list's height, so the vertical bar shows; the width check below is
  // made with that bar in place.
  EXPECT_TRUE(tree->verticalScrollBar()->isVisible());
  EXPECT_EQ(client.right, tree->viewport()->width());
  EXPECT_FALSE(tree->horizontalScrollBar()->isVisible());
  EXPECT_TRUE(omra::GetPresenter()->Screenshot(sorted.m_hWnd, OMRA_SCREENSHOT_DIR "/qt_sorted_list.png"));
}

}  // namespace
