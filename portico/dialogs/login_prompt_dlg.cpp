/*
 * Asks for the user name and password of a server connection, with the server name also editable.
 * The title joins the server-connect string with m_strTitleSuffix. OK trims trailing blanks and
 * ends the dialog only when both user name and password are not blank, leaving them in the
 * dialog's fields.
 */
#include "portico/dialogs/login_prompt_dlg.h"

#include "dialogs/dialog_support.h"
#include "resources/resource.h"

CLoginPromptDlg::CLoginPromptDlg(CWnd *parent) : CDialog(IDD_LOGIN_PROMPT, parent) {}
CLoginPromptDlg::~CLoginPromptDlg() = default;

void CLoginPromptDlg::DoDataExchange(CDataExchange *dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_LOGIN_USER, m_editUserName);
  DDX_Control(dx, IDC_LOGIN_PASSWORD, m_editPassword);
  DDX_Text(dx, IDC_LOGIN_SERVER, m_strServer);
  DDX_Text(dx, IDC_LOGIN_USER, m_strUserName);
  DDX_Text(dx, IDC_LOGIN_PASSWORD, m_strPassword);
}

BOOL CLoginPromptDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(portico_dialogs::LoadText(IDS_SERVER_CONNECT) + " - " + m_strTitleSuffix);
  static_cast<CEdit *>(GetDlgItem(IDC_LOGIN_SERVER))->SetLimitText(kMaxServer);
  m_editUserName.SetLimitText(kMaxUser);
  m_editPassword.SetLimitText(kMaxPassword);
  // With a user name already known the focus goes straight to the password; returning FALSE keeps
  // that focus.
  if (m_strUserName.IsEmpty()) {
    GotoDlgCtrl(GetDlgItem(IDC_LOGIN_SERVER));
  } else {
    GotoDlgCtrl(&m_editPassword);
  }
  return FALSE;
}

void CLoginPromptDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  m_strUserName.TrimRight();
  m_strPassword.TrimRight();
  if (m_strUserName.IsEmpty()) {
    AfxMessageBox(IDS_MUST_ENTER_USER_NAME, MB_OK);
    GotoDlgCtrl(&m_editUserName);
    return;
  }
  if (m_strPassword.IsEmpty()) {
    AfxMessageBox(IDS_MUST_ENTER_PASSWORD, MB_OK);
    GotoDlgCtrl(&m_editPassword);
    return;
  }
  EndDialog(IDOK);
}
