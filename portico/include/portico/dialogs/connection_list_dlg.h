// The connection list (504, "Server Connect"): the connections of one hive on two tabs, System and
// User, with Add, Configure and Remove, in the four connect modes and NT-Web mode. Without being shown
// it is also the working object of the data-source exports, which run its Add, Configure and Remove.
#pragma once

#include <vector>

#include "portico/dialogs/report_list_ctrl.h"
#include "omraplatform/dialog.h"
#include "omraplatform/registry.h"
#include "portico/connection.h"
#include "portico/export.h"

// Connect modes.
enum : int {
  PORTICO_MODE_PLAIN = 0,
  PORTICO_MODE_SETUP_WIZARD = 1,
  PORTICO_MODE_DRIVER = 2,
  PORTICO_MODE_NO_LOGIN_PROMPT = 666,
};
// Wizard results (setup-wizard mode).
enum : int { PORTICO_WIZARD_NONE = -1, PORTICO_WIZARD_NEXT = 1, PORTICO_WIZARD_BACK = 2, PORTICO_WIZARD_CANCEL = 3 };

#define PORTICO_DEFAULT_DRIVER_DESCRIPTION "TRLODBC (English) Driver 32"

class PORTICO_API CConnectionListDlg : public CDialog {
 public:
  // The texts are copied; a null driver description is the default one.
  CConnectionListDlg(LPCTSTR help_file, LPCTSTR store_path, LPCTSTR driver_description, CWnd *parent = nullptr);
  ~CConnectionListDlg() override;

  // Set by the callers before a run or an operation.
  HKEY m_hHive = HKEY_LOCAL_MACHINE;
  CString m_strHelpFile;
  CString m_strStorePath;
  int m_nDataSource = 0;  // set by the data-source exports and in driver mode
  CString m_strDriverDescription;
  int m_nConnectMode = PORTICO_MODE_PLAIN;
  // A buffer of PORTICO_DSN_NAME_BUFFER characters that receives the name of an added connection.
  char *m_pszNameBuffer = nullptr;
  char m_cNTWeb = 0;
  // Names not to list: a list ended by a null pointer; may be null.
  const char *const *m_ppszExclusions = nullptr;

  // Results.
  OmraConnection *m_pCurrentConnection = nullptr;  // the chosen or configured connection (table-owned
                                                    // unless an export set it)
  int m_nResult = 0;                                // 1 after a successful Add or Configure
  int m_nWizardResult = PORTICO_WIZARD_NONE;

  // The listed connections, in listing order; the dialog owns them.
  std::vector<OmraConnection *> m_Connections;
  // Appends the connections of m_hHive to the table (the table is not emptied first).
  void ListCurrentHive();
  // Hands the table and its records to the caller, leaving the dialog without.
  std::vector<OmraConnection *> TakeConnections();

  // The operations on connections, with their storage and data-source side. In installer mode (the
  // data-source flag set, connect mode 0) the data source goes through the ODBC installer, else it is
  // written to m_hHive directly.
  int AddConnection();
  int ConfigureConnection();
  int RemoveConnection();

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  void OnOK() override;      // Connect ("< Back" in setup-wizard mode)
  void OnCancel() override;  // Close ("Next >" in setup-wizard mode)
  BOOL OnHelpInfo(HELPINFO *info) override;

  void OnAdd();
  void OnRemove();
  void OnConfigure();
  void OnHelp();
  void OnDblclkList(NMHDR *hdr, LRESULT *result);
  void OnSelchangeTabs(NMHDR *hdr, LRESULT *result);
  DECLARE_MESSAGE_MAP()

 private:
  bool installer_mode() const { return m_nDataSource && m_nConnectMode == PORTICO_MODE_PLAIN; }
  void delete_connections();
  void show_guidance();
  int add_row(OmraConnection *record);
  void row_texts(const OmraConnection *record, LPCTSTR *texts) const;
  void select_row(int row);
  OmraConnection *selected_connection();

  CReportListCtrl m_List;
  CTabCtrl m_Tabs;
  int m_nIgnoreVariables = 0;
};
