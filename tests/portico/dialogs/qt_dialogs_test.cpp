// Portico's dialogs drawn by the Qt presenter offscreen, each filled as a user would meet it, saved as
// a screenshot in the build tree's screenshots/ and checked for text that does not fit its control:
// every label, button, check box and radio button must be as large as Qt needs to show its text whole.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <functional>
#include <string>

#include "dialog_test_support.h"
#include "portico/dialogs/advanced_setup_dlg.h"
#include "portico/dialogs/login_dlg.h"
#include "portico/dialogs/login_prompt_dlg.h"
#include "portico/dialogs/set_user_variable_dlg.h"
#include "portico/dialogs/setup_dlg.h"
#include "portico/dialogs/trouble_shooting_dlg.h"
#include "portico/dialogs/variables_dlg.h"
#include "omraplatform/presenter.h"

namespace {

using namespace portico_test;

// What in a dialog's widgets is too small for its text; empty when everything fits.
std::string clipped(QWidget *dialog) {
  std::string out;
  for (QWidget *w : dialog->findChildren<QWidget *>()) {
    if (!w->isVisible()) continue;
    QSize need;
    QString text;
    if (auto *label = qobject_cast<QLabel *>(w); label && !label->text().isEmpty()) {
      text = label->text();
      int height = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
      need = QSize(label->wordWrap() ? 0 : label->sizeHint().width(), height);
    } else if (auto *button = qobject_cast<QAbstractButton *>(w); button && !button->text().isEmpty()) {
      text = button->text();
      // A push button's hint carries a minimum width of its style; only its text must fit.
      need = QSize(button->fontMetrics().horizontalAdvance(button->text().remove('&')) +
                       (qobject_cast<QAbstractButton *>(w)->inherits("QPushButton") ? 6 : 20),
                   button->fontMetrics().height());
    } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
      text = group->title();
      need = QSize(group->fontMetrics().horizontalAdvance(group->title()), 0);
    } else {
      continue;
    }
    if (need.width() > w->width() || need.height() > w->height()) {
      out += "\"" + text.toStdString() + "\" needs " + std::to_string(need.width()) + "x" +
             std::to_string(need.height()) + ", has " + std::to_string(w->width()) + "x" +
             std::to_string(w->height()) + "; ";
    }
  }
  return out;
}

// Runs dlg modally; once it shows, saves its picture, checks it (and with check what the dialog
// itself must show) and ends it.
void draw(CDialog &dlg, const std::string &name, const std::function<void(QWidget *)> &check = {}) {
  QTimer::singleShot(50, qApp, [&dlg, name, check] {
    QWidget *widget = QApplication::activeModalWidget();
    ASSERT_NE(widget, nullptr) << name;
    std::string path = std::string(OMRA_SCREENSHOT_DIR) + "/portico_" + name + ".png";
    EXPECT_TRUE(omra::GetPresenter()->Screenshot(omra::InnermostDialog(), path.c_str())) << path;
    EXPECT_EQ(clipped(widget), "") << name;
    if (check) check(widget);
    dlg.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL) << name;
}

TEST(QtDialogsTest, EveryDialogIsDrawnWithNothingClipped) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char program[] = "qt_dialogs_test";
  static char *argv[] = {program, nullptr};
  QApplication app(argc, argv);
  AFX_MANAGE_STATE(PorticoGetModuleState());
  put_default("TRELIO_DATE", "Date format", "DMY");
  put_default("TRELIO_MODE", "Run mode of the server session", "fast");

  OmraConnection record;
  record.SetConnectName("Sales Reporting");
  record.SetNodeName("zentrix.example.com");
  record.SetUserName("operator");
  record.SetPassword("secret");
  record.SetPortNumber("#23341");
  record.SetService("ntrxsrv");
  record.SetDictPath("/srv/zentrix/dictionary");
  record.SetServerType("DOVEV");
  record.AddEnvVar("TRELIO_MODE", "Run mode of the server session", "safe");
  record.AddEnvVar("DEPARTMENT", "Cost centre", "4711");
  record.m_nIpcClientDebug = 1;
  record.m_hHive = HKEY_CURRENT_USER;

  {
    CSetupDlg dlg(&record, HKEY_CURRENT_USER, "portico.hlp", PORTICO_CONNECTION_STORE, FALSE);
    dlg.m_bNTWeb = TRUE;  // the scheduler box shows
    draw(dlg, "507_setup");
  }
  {
    CAdvancedSetupDlg dlg(&record, "portico.hlp");
    draw(dlg, "505_advanced_setup");
  }
  {
    CTroubleShootingDlg dlg(&record, "portico.hlp");
    draw(dlg, "506_trouble_shooting");
  }
  {
    CVariablesDlg dlg(&record, "portico.hlp", nullptr, TRUE);  // with the save choice
    // The three columns share the list inside its frame and the room of its vertical scroll bar: no
    // horizontal scroll bar, and the last column ends inside the list.
    draw(dlg, "501_variables", [](QWidget *dialog) {
      auto *list = dialog->findChild<QTreeWidget *>();
      ASSERT_NE(list, nullptr);
      EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
      QHeaderView *header = list->header();
      int last = header->count() - 1;
      QScrollBar *bar = list->verticalScrollBar();
      int room = list->viewport()->width() - (bar->isVisible() ? 0 : bar->sizeHint().width());
      EXPECT_LE(header->sectionPosition(last) + header->sectionSize(last), room);
    });
  }
  {
    CSetUserVariableDlg dlg(&record, "portico.hlp", nullptr, FALSE, TRUE);
    dlg.m_strName = "DEPARTMENT";
    dlg.m_strDescription = "Cost centre";
    dlg.m_strValue = "4711";
    draw(dlg, "502_set_user_variable");
  }
  {
    CConnectInfo info;
    info.m_strServer = "zentrix.example.com";
    info.m_strUser = "operator";
    info.m_strPassword = "secret";
    info.m_strPath = "startup.cmd";
    info.m_strPortNumber = "#23341";
    info.m_strService = "ntrxsrv";
    CLoginDlg dlg(&info, "portico.hlp");  // every field filled: Help shows
    dlg.m_strTitleSuffix = "Sales Reporting";
    draw(dlg, "508_login");
  }
  {
    CLoginPromptDlg dlg;
    dlg.m_strServer = "zentrix.example.com";
    dlg.m_strUserName = "operator";
    dlg.m_strTitleSuffix = "Sales DSN";
    draw(dlg, "134_login_prompt");
  }
}

}  // namespace
