// The Setup dialog (507): edits one connection record in memory and opens Advanced Setup (505),
// Trouble Shooting (506) and Variables (501) on it. Writing the record to the store is the caller's
// business.
#pragma once

#include <memory>

#include "omraplatform/dialog.h"
#include "omraplatform/registry.h"
#include "portico/connection.h"
#include "portico/export.h"

// Edits the name, server, user name and password of a record, and opens Advanced Setup, Trouble
// Shooting and Variables on it. OK checks the texts (the messages keep the dialog open) and stores
// what changed; Cancel restores the record as it was at construction, sub-dialog changes included.
class PORTICO_API CSetupDlg : public CDialog {
 public:
  // record stays the caller's and must outlive the dialog; the existence checks of a new or renamed
  // connection look for hive\store_path\name.
  CSetupDlg(OmraConnection *record, HKEY hive, LPCTSTR help_file, LPCTSTR store_path, BOOL new_connection,
            CWnd *parent = nullptr);
  ~CSetupDlg() override;

  // Set by the caller before the run: shows the "Scheduler Server" box, disabled.
  BOOL m_bNTWeb = FALSE;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  void OnOK() override;
  void OnCancel() override;

  void OnAdvancedSetup();
  void OnTroubleShooting();
  void OnSetVariables();
  void OnChangePassword();
  void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  bool connection_exists(const CString &name) const;

  OmraConnection *m_pRecord;
  std::unique_ptr<OmraConnection> m_pOriginal;  // the record at construction, for Cancel
  CString m_strOriginalName;                    // without trailing blanks
  CString m_strHelpFile;
  CString m_strStorePath;
  HKEY m_hHive;
  BOOL m_bNewConnection;
  BOOL m_bPasswordChanged = FALSE;
  CString m_strConnectName, m_strServer, m_strUserName, m_strPassword, m_strConfirm, m_strServerType;
};

