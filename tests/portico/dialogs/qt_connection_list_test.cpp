// The connection list drawn by the Qt presenter offscreen on both tabs and in setup-wizard mode; the
// screenshots go to the build tree's screenshots/ folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <string>

#include "portico/dialogs/connection_list_dlg.h"
#include "omraplatform/presenter.h"
#include "portico/module.h"
#include "portico/registry_store.h"
#include "resources/connection_list_ids.h"

namespace {

void store(HKEY hive, const char *name, const char *server, const char *user, const char *path) {
  OmraConnection r;
  r.SetConnectName(name);
  r.SetNodeName(server);
  r.SetUserName(user);
  r.SetPortNumber("#23341");
  r.SetService("ntrxsrv");
  r.SetDictPath(path);
  r.SetProtocol("SOCKETS");
  ASSERT_EQ(WriteConnectionKey(hive, PORTICO_CONNECTION_STORE, r), ERROR_SUCCESS);
}

// The columns whose heading does not show whole (the header draws it inside its margins and elides
// what does not fit); empty when every heading fits.
std::string cut_headings(QWidget *dialog) {
  auto *list = dialog->findChild<QTreeWidget *>();
  if (!list) return "no list";
  std::string cut;
  QHeaderView *header = list->header();
  int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  for (int i = 0; i < header->count(); ++i) {
    QString heading = list->headerItem()->text(i);
    int needs = header->fontMetrics().horizontalAdvance(heading) + margins;
    if (needs > header->sectionSize(i)) {
      cut += heading.toStdString() + " needs " + std::to_string(needs) + ", has " +
             std::to_string(header->sectionSize(i)) + "; ";
    }
  }
  return cut;
}

TEST(QtConnectionList, DrawnOnBothTabsAndAsAWizardStep) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "qt_connection_list_test";
  static char *argv[] = {name, nullptr};
  QApplication app(argc, argv);
  AFX_MANAGE_STATE(PorticoGetModuleState());
  store(HKEY_LOCAL_MACHINE, "Accounts", "db1.example.com", "alice", "/data/accounts");
  store(HKEY_LOCAL_MACHINE, "Warehouse", "10.0.0.7", "stock", "/data/stock");
  store(HKEY_CURRENT_USER, "My Sandbox", "localhost", "me", "");

  {
    CConnectionListDlg list("portico.hlp", PORTICO_CONNECTION_STORE, nullptr);
    QTimer::singleShot(100, &app, [] {
      QWidget *dialog = QApplication::activeModalWidget();
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->windowTitle(), "Server Connect");
      // Seven columns, each as wide as its heading and a margin: the list scrolls sideways to show
      // them, and every heading, "Port Number" and the last one too, shows whole.
      EXPECT_EQ(cut_headings(dialog), "");
      EXPECT_TRUE(omra::GetPresenter()->Screenshot(omra::InnermostDialog(),
                                                   OMRA_SCREENSHOT_DIR "/connection_list_system.png"));
      QTabBar *tabs = dialog->findChild<QTabBar *>();
      ASSERT_NE(tabs, nullptr);
      QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
      QTimer::singleShot(100, [dialog] {
        EXPECT_TRUE(omra::GetPresenter()->Screenshot(omra::InnermostDialog(),
                                                     OMRA_SCREENSHOT_DIR "/connection_list_user.png"));
        QTest::keyClick(dialog, Qt::Key_Escape);
      });
    });
    EXPECT_EQ(list.DoModal(), IDCANCEL);
    EXPECT_EQ(list.m_hHive, HKEY_CURRENT_USER);
    ASSERT_EQ(list.m_Connections.size(), 1u);
  }
  {
    CConnectionListDlg list("", PORTICO_CONNECTION_STORE, "TRLODBC (English) Driver 32");
    list.m_nConnectMode = 1;
    QTimer::singleShot(100, &app, [] {
      QWidget *dialog = QApplication::activeModalWidget();
      ASSERT_NE(dialog, nullptr);
      EXPECT_TRUE(omra::GetPresenter()->Screenshot(omra::InnermostDialog(),
                                                   OMRA_SCREENSHOT_DIR "/connection_list_wizard.png"));
      QTest::keyClick(dialog, Qt::Key_Return);  // "< Back"
    });
    EXPECT_EQ(list.DoModal(), IDCANCEL);
    EXPECT_EQ(list.m_nWizardResult, 2);
  }
}

}  // namespace
