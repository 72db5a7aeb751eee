// The Advanced Setup dialog (505), opened from Setup on the record Setup edits.
#pragma once

#include <memory>

#include "omraplatform/dialog.h"
#include "portico/connection.h"
#include "portico/export.h"

// Edits port number, service and dictionary path. Cancel restores the record as it was at construction.
class PORTICO_API CAdvancedSetupDlg : public CDialog {
 public:
  CAdvancedSetupDlg(OmraConnection *record, LPCTSTR help_file, CWnd *parent = nullptr);
  ~CAdvancedSetupDlg() override;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  void OnOK() override;
  void OnCancel() override;
  void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  OmraConnection *m_pRecord;
  std::unique_ptr<OmraConnection> m_pOriginal;
  CString m_strHelpFile;
  CString m_strPortNumber, m_strService, m_strPath;
};

