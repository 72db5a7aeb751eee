#include "portico/dialogs/setup_dlg.h"

#include "portico/dialogs/advanced_setup_dlg.h"
#include "dialogs/dialog_support.h"
#include "portico/dialogs/trouble_shooting_dlg.h"
#include "portico/dialogs/variables_dlg.h"
#include "portico/registry_store.h"
#include "resources/resource.h"

using portico_dialogs::RecordText;

CSetupDlg::CSetupDlg(OmraConnection *record, HKEY hive, LPCTSTR help_file, LPCTSTR store_path,
                     BOOL new_connection, CWnd *parent)
    : CDialog(IDD_SETUP, parent),
      m_pRecord(record),
      m_pOriginal(record->Duplicate()),
      m_strOriginalName(portico_dialogs::WithoutTrailingSpaces(RecordText(record->m_pszConnectName))),
      m_strHelpFile(help_file),
      m_strStorePath(store_path),
      m_hHive(hive),
      m_bNewConnection(new_connection) {}

CSetupDlg::~CSetupDlg() = default;

BEGIN_MESSAGE_MAP(CSetupDlg, CDialog)
  ON_BN_CLICKED(IDC_SETUP_ADVANCED, OnAdvancedSetup)
  ON_BN_CLICKED(IDC_SETUP_TROUBLE_SHOOTING, OnTroubleShooting)
  ON_BN_CLICKED(IDC_SETUP_VARIABLES, OnSetVariables)
  ON_BN_CLICKED(IDC_SETUP_HELP, OnHelp)
  ON_EN_CHANGE(IDC_SETUP_PASSWORD, OnChangePassword)
END_MESSAGE_MAP()

void CSetupDlg::DoDataExchange(CDataExchange *dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_SETUP_NAME, m_strConnectName);
  DDX_Text(dx, IDC_SETUP_SERVER, m_strServer);
  DDX_Text(dx, IDC_SETUP_USER, m_strUserName);
  DDX_Text(dx, IDC_SETUP_PASSWORD, m_strPassword);
  DDX_Text(dx, IDC_SETUP_CONFIRM, m_strConfirm);
}

BOOL CSetupDlg::OnInitDialog() {
  m_strConnectName = RecordText(m_pRecord->m_pszConnectName);
  m_strServer = RecordText(m_pRecord->m_pszNodeName);
  m_strPassword = RecordText(m_pRecord->m_pszPassword);
  m_strUserName = RecordText(m_pRecord->m_pszUserName);
  m_strServerType = RecordText(m_pRecord->m_pszServerType);
  m_strConfirm.Empty();
  m_pRecord->m_nModified = 0;

  // Filling the password field is a change of it like any other: a record that already holds a
  // password needs its confirmation on OK.
  CDialog::OnInitDialog();

  CheckDlgButton(IDC_SETUP_SCHEDULER, m_strServerType == PORTICO_SCHEDULER_SERVER_TYPE ? BST_CHECKED : BST_UNCHECKED);
  CWnd *scheduler = GetDlgItem(IDC_SETUP_SCHEDULER);
  if (m_bNTWeb) {
    scheduler->ShowWindow(SW_SHOW);
    scheduler->EnableWindow(FALSE);
  } else {
    scheduler->ShowWindow(SW_HIDE);
  }
  portico_dialogs::ShowHelpButton(*this, IDC_SETUP_HELP, m_strHelpFile);
  return TRUE;
}

void CSetupDlg::OnChangePassword() { m_bPasswordChanged = TRUE; }

bool CSetupDlg::connection_exists(const CString &name) const {
  CRegistry key;
  return key.OpenKey(m_hHive, m_strStorePath + "\\" + name) != 0;
}

void CSetupDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  // The record drops trailing blanks from what it stores, so a name, server or user name of blanks
  // only would be stored empty: they count as empty here. An empty name would otherwise write the
  // connection's values into the store key itself.
  CString name = portico_dialogs::WithoutTrailingSpaces(m_strConnectName);
  CString server = portico_dialogs::WithoutTrailingSpaces(m_strServer);
  CString user = portico_dialogs::WithoutTrailingSpaces(m_strUserName);

  auto refuse = [this](UINT message, int field) {
    AfxMessageBox(message, MB_OK);
    GotoDlgCtrl(GetDlgItem(field));
  };
  if (!m_strPassword.IsEmpty() && user.IsEmpty()) return refuse(IDS_USER_NAME_FOR_PASSWORD, IDC_SETUP_USER);
  if (name.IsEmpty()) return refuse(IDS_CONNECTION_NAME_MISSING, IDC_SETUP_NAME);
  if (server.IsEmpty()) return refuse(IDS_SERVER_NAME_MISSING, IDC_SETUP_SERVER);
  if (m_bPasswordChanged && m_strPassword != m_strConfirm) return refuse(IDS_PASSWORD_CONFIRMATION, IDC_SETUP_CONFIRM);
  // The store compares key names without regard to case: renaming only in letter case is refused too.
  bool check_name = m_bNewConnection || name != m_strOriginalName;
  if (check_name && connection_exists(name)) return refuse(IDS_UNIQUE_CONNECTION_NAME, IDC_SETUP_NAME);

  using portico_dialogs::StoreText;
  StoreText(*m_pRecord, m_pRecord->m_pszConnectName, m_strConnectName, &OmraConnection::SetConnectName);
  StoreText(*m_pRecord, m_pRecord->m_pszUserName, m_strUserName, &OmraConnection::SetUserName);
  StoreText(*m_pRecord, m_pRecord->m_pszNodeName, m_strServer, &OmraConnection::SetNodeName);
  StoreText(*m_pRecord, m_pRecord->m_pszPassword, m_strPassword, &OmraConnection::SetPassword);
  // For the server type an unset field and an empty text are the same.
  StoreText(*m_pRecord, m_pRecord->m_pszServerType, m_strServerType, &OmraConnection::SetServerType, true);
  EndDialog(IDOK);
}

void CSetupDlg::OnCancel() {
  m_pRecord->Set(m_pOriginal.get());
  EndDialog(IDCANCEL);
}

void CSetupDlg::OnAdvancedSetup() {
  CAdvancedSetupDlg dlg(m_pRecord, m_strHelpFile, this);
  dlg.DoModal();
}

void CSetupDlg::OnTroubleShooting() {
  CTroubleShootingDlg dlg(m_pRecord, m_strHelpFile, this);
  dlg.DoModal();
}

void CSetupDlg::OnSetVariables() {
  CString name = RecordText(m_pRecord->m_pszConnectName);
  CVariablesDlg dlg(m_pRecord, m_strHelpFile, this, FALSE);
  dlg.DoModal();
  m_pRecord->SetConnectName(name);
}

void CSetupDlg::OnHelp() { portico_dialogs::ShowHelp(m_strHelpFile, IDD_SETUP); }
