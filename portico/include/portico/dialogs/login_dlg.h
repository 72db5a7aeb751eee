// The login dialog (508, "Server Connect - <connection>"): lets the user complete or change the login
// details of a connection info before it is used, with access to its variables and trouble-shooting
// levels. It works on a copy of the info and hands the result back only on OK.
#pragma once

#include <memory>

#include "omraplatform/dialog.h"
#include "portico/connect_info.h"
#include "portico/export.h"

class PORTICO_API CLoginDlg : public CDialog {
 public:
  // info stays the caller's and must outlive the dialog; after OK it holds the working copy (all fields,
  // variables and levels), after Cancel it is unchanged.
  CLoginDlg(CConnectInfo *info, LPCTSTR help_file, CWnd *parent = nullptr);
  ~CLoginDlg() override;

  // Set by the caller before the run: the title is "Server Connect - " and this.
  CString m_strTitleSuffix;

  // The edit limits, which are the widths of the connect request's text fields.
  static constexpr int kMaxServer = 100;
  static constexpr int kMaxUser = 50;
  static constexpr int kMaxPassword = 50;
  static constexpr int kMaxCommandFile = 50;
  static constexpr int kMaxPort = 100;
  static constexpr int kMaxService = 50;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  void OnOK() override;
  BOOL OnHelpInfo(HELPINFO *info) override;
  void OnSetVariables();
  void OnTroubleShooting();
  void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  CConnectInfo *m_pInfo;
  std::unique_ptr<CConnectInfo> m_pWork;
  CString m_strHelpFile;
  CString m_strServer, m_strUser, m_strPassword, m_strCommandFile, m_strPortNumber, m_strService;
};
