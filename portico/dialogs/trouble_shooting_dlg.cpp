/*
 * A modal dialog over a record's five debug settings: two levels typed as numbers from 0 to 255,
 * and three switches shown as on/off radio pairs. It works on its own copies of the values and
 * writes them to the record only on OK, marking the record modified when any value differs. Cancel
 * leaves the record untouched.
 */
#include "portico/dialogs/trouble_shooting_dlg.h"

#include "dialogs/dialog_support.h"
#include "resources/resource.h"

CTroubleShootingDlg::CTroubleShootingDlg(OmraConnection *record, LPCTSTR help_file, CWnd *parent)
    : CDialog(IDD_TROUBLE_SHOOTING, parent),
      m_pRecord(record),
      m_strHelpFile(help_file),
      m_nDebugLevel(record->m_nDebugLevel),
      m_nSelTestLevel(record->m_nSelTestLevel),
      m_nDspDebug(record->m_nDspDebug),
      m_nIpcClientDebug(record->m_nIpcClientDebug),
      m_nIpcServerDebug(record->m_nIpcServerDebug) {}

CTroubleShootingDlg::~CTroubleShootingDlg() = default;

BEGIN_MESSAGE_MAP(CTroubleShootingDlg, CDialog)
  ON_BN_CLICKED(IDC_TROUBLE_IPC_CLIENT_OFF, OnIpcClientDisable)
  ON_BN_CLICKED(IDC_TROUBLE_IPC_CLIENT_ON, OnIpcClientEnable)
  ON_BN_CLICKED(IDC_TROUBLE_IPC_SERVER_OFF, OnIpcServerDisable)
  ON_BN_CLICKED(IDC_TROUBLE_IPC_SERVER_ON, OnIpcServerEnable)
  ON_BN_CLICKED(IDC_TROUBLE_DSP_OFF, OnDspDisable)
  ON_BN_CLICKED(IDC_TROUBLE_DSP_ON, OnDspEnable)
  ON_BN_CLICKED(IDC_TROUBLE_HELP, OnHelp)
END_MESSAGE_MAP()

void CTroubleShootingDlg::DoDataExchange(CDataExchange *dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_TROUBLE_SELTEST, m_nSelTestLevel);
  DDV_MinMaxInt(dx, m_nSelTestLevel, 0, 255);
  DDX_Text(dx, IDC_TROUBLE_DEBUG, m_nDebugLevel);
  DDV_MinMaxInt(dx, m_nDebugLevel, 0, 255);
}

BOOL CTroubleShootingDlg::OnInitDialog() {
  // The values are copied again from the record, after the constructor did so, so the dialog shows
  // the record as it is when the window opens.
  m_nDebugLevel = m_pRecord->m_nDebugLevel;
  m_nSelTestLevel = m_pRecord->m_nSelTestLevel;
  m_nDspDebug = m_pRecord->m_nDspDebug;
  m_nIpcClientDebug = m_pRecord->m_nIpcClientDebug;
  m_nIpcServerDebug = m_pRecord->m_nIpcServerDebug;
  CDialog::OnInitDialog();
  // Any nonzero value counts as on.
  CheckRadioButton(IDC_TROUBLE_IPC_CLIENT_OFF, IDC_TROUBLE_IPC_CLIENT_ON,
                   m_nIpcClientDebug ? IDC_TROUBLE_IPC_CLIENT_ON : IDC_TROUBLE_IPC_CLIENT_OFF);
  CheckRadioButton(IDC_TROUBLE_IPC_SERVER_OFF, IDC_TROUBLE_IPC_SERVER_ON,
                   m_nIpcServerDebug ? IDC_TROUBLE_IPC_SERVER_ON : IDC_TROUBLE_IPC_SERVER_OFF);
  CheckRadioButton(IDC_TROUBLE_DSP_OFF, IDC_TROUBLE_DSP_ON, m_nDspDebug ? IDC_TROUBLE_DSP_ON : IDC_TROUBLE_DSP_OFF);
  portico_dialogs::ShowHelpButton(*this, IDC_TROUBLE_HELP, m_strHelpFile, true);
  return TRUE;
}

void CTroubleShootingDlg::OnOK() {
  // A level outside 0 to 255 shows the framework's range message and keeps the dialog open.
  if (!UpdateData(TRUE)) return;
  // EndDialog only marks the modal loop to end, so the members and the record are still valid for
  // the copies below.
  EndDialog(IDOK);
  // Only a field that changes sets the record's modified flag; an unchanged field leaves the flag
  // as it was. Example: debug level 3 to 3 and selection test 0 to 5; only the second copies, and
  // it sets the flag.
  auto copy = [this](int &field, int value) {
    if (field != value) {
      field = value;
      m_pRecord->m_nModified = 1;
    }
  };
  copy(m_pRecord->m_nDebugLevel, m_nDebugLevel);
  copy(m_pRecord->m_nSelTestLevel, m_nSelTestLevel);
  copy(m_pRecord->m_nDspDebug, m_nDspDebug);
  copy(m_pRecord->m_nIpcClientDebug, m_nIpcClientDebug);
  copy(m_pRecord->m_nIpcServerDebug, m_nIpcServerDebug);
}

void CTroubleShootingDlg::OnHelp() { portico_dialogs::ShowHelp(m_strHelpFile, IDD_TROUBLE_SHOOTING); }

// Help is not the standard IDHELP button here: F1 presses it when it can be pressed.
BOOL CTroubleShootingDlg::OnHelpInfo(HELPINFO *) {
  if (!portico_dialogs::HelpButtonUsable(*this, IDC_TROUBLE_HELP)) return FALSE;
  OnHelp();
  return TRUE;
}
