// The small login prompt (134, "Server Connect - <suffix>") that the ODBC driver shows when it has no
// user name or password: server, user name and password.
#pragma once

#include "omraplatform/dialog.h"
#include "portico/export.h"

class PORTICO_API CLoginPromptDlg : public CDialog {
 public:
  explicit CLoginPromptDlg(CWnd *parent = nullptr);
  ~CLoginPromptDlg() override;

  // Set by the caller before the run; after OK the texts the user confirmed (user name and password
  // without trailing blanks).
  CString m_strServer, m_strUserName, m_strPassword;
  CString m_strTitleSuffix;

  // The edit limits, which are the widths of the connect request's fields.
  static constexpr int kMaxServer = 100;
  static constexpr int kMaxUser = 50;
  static constexpr int kMaxPassword = 50;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  void OnOK() override;
  // The Help button stays hidden and has no action; F1 does nothing.
  BOOL OnHelpInfo(HELPINFO *) override { return FALSE; }

 private:
  CEdit m_editUserName, m_editPassword;
};
