// The Trouble Shooting dialog (506), opened from Setup and from the login dialog on a record.
#pragma once

#include "omraplatform/dialog.h"
#include "portico/connection.h"
#include "portico/export.h"

// Edits the debug and SelTest levels (0 to 255) and the three debug flags. OK copies them into the
// record; Cancel copies nothing.
class PORTICO_API CTroubleShootingDlg : public CDialog {
 public:
  CTroubleShootingDlg(OmraConnection *record, LPCTSTR help_file, CWnd *parent = nullptr);
  ~CTroubleShootingDlg() override;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  void OnOK() override;
  BOOL OnHelpInfo(HELPINFO *info) override;
  void OnIpcClientDisable() { m_nIpcClientDebug = 0; }
  void OnIpcClientEnable() { m_nIpcClientDebug = 1; }
  void OnIpcServerDisable() { m_nIpcServerDebug = 0; }
  void OnIpcServerEnable() { m_nIpcServerDebug = 1; }
  void OnDspDisable() { m_nDspDebug = 0; }
  void OnDspEnable() { m_nDspDebug = 1; }
  void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  OmraConnection *m_pRecord;
  CString m_strHelpFile;
  int m_nDebugLevel, m_nSelTestLevel, m_nDspDebug, m_nIpcClientDebug, m_nIpcServerDebug;
};
