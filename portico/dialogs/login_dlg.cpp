/*
 * Prompts for the server, user, password, command file, port and service of a connection, and
 * edits a working copy of the caller's CConnectInfo. Variables and trouble-shooting levels are
 * edited into that copy too. Only OK writes the fields into the copy and copies it over the
 * caller's info, and only after checking that the four required fields are not blank, so
 * cancelling leaves the caller's info unchanged.
 */
#include "portico/dialogs/login_dlg.h"

#include "dialogs/dialog_support.h"
#include "dialogs/prompts_internal.h"
#include "portico/dialogs/trouble_shooting_dlg.h"
#include "resources/resource.h"

CLoginDlg::CLoginDlg(CConnectInfo *info, LPCTSTR help_file, CWnd *parent)
    : CDialog(IDD_LOGIN, parent), m_pInfo(info), m_pWork(std::make_unique<CConnectInfo>(*info)), m_strHelpFile(help_file) {}

CLoginDlg::~CLoginDlg() = default;

BEGIN_MESSAGE_MAP(CLoginDlg, CDialog)
  ON_BN_CLICKED(IDC_LOGIN_VARIABLES, OnSetVariables)
  ON_BN_CLICKED(IDC_LOGIN_TROUBLE_SHOOTING, OnTroubleShooting)
  ON_BN_CLICKED(IDC_LOGIN_HELP, OnHelp)
END_MESSAGE_MAP()

void CLoginDlg::DoDataExchange(CDataExchange *dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_LOGIN_SERVER, m_strServer);
  DDX_Text(dx, IDC_LOGIN_USER, m_strUser);
  DDX_Text(dx, IDC_LOGIN_PASSWORD, m_strPassword);
  DDX_Text(dx, IDC_LOGIN_COMMAND_FILE, m_strCommandFile);
  DDX_Text(dx, IDC_LOGIN_PORT, m_strPortNumber);
  DDX_Text(dx, IDC_LOGIN_SERVICE, m_strService);
}

BOOL CLoginDlg::OnInitDialog() {
  // The fields are set before CDialog::OnInitDialog, whose data exchange copies them into the
  // controls.
  m_strServer = m_pWork->m_strServer;
  m_strUser = m_pWork->m_strUser;
  m_strPassword = m_pWork->m_strPassword;
  m_strCommandFile = m_pWork->m_strPath;
  m_strPortNumber = m_pWork->m_strPortNumber;
  m_strService = m_pWork->m_strService;
  CDialog::OnInitDialog();
  SetWindowText(portico_dialogs::LoadText(IDS_SERVER_CONNECT) + " - " + m_strTitleSuffix);

  struct Field {
    int id;
    const CString *text;
    int limit;
  };
  const Field fields[] = {
      {IDC_LOGIN_SERVER, &m_strServer, kMaxServer},       {IDC_LOGIN_USER, &m_strUser, kMaxUser},
      {IDC_LOGIN_PORT, &m_strPortNumber, kMaxPort},       {IDC_LOGIN_SERVICE, &m_strService, kMaxService},
      {IDC_LOGIN_PASSWORD, &m_strPassword, kMaxPassword}, {IDC_LOGIN_COMMAND_FILE, &m_strCommandFile, kMaxCommandFile},
  };
  // Each edit control is limited to its field's maximum length, so typed text cannot exceed it.
  for (const Field &f : fields) static_cast<CEdit *>(GetDlgItem(f.id))->SetLimitText(f.limit);
  // The focus goes to the first empty field; the Help button then stays hidden.
  for (const Field &f : fields) {
    CString text = *f.text;
    text.TrimRight();
    if (text.IsEmpty()) {
      GotoDlgCtrl(GetDlgItem(f.id));
      // FALSE tells the framework that the focus has been set here; returning TRUE would move it
      // to the first tab stop.
      return FALSE;
    }
  }
  portico_dialogs::ShowHelpButton(*this, IDC_LOGIN_HELP, m_strHelpFile);
  return TRUE;
}

void CLoginDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  // Trailing blanks are trimmed before the checks, so a field holding only spaces counts as blank.
  for (CString *text : {&m_strServer, &m_strUser, &m_strPassword, &m_strCommandFile, &m_strPortNumber, &m_strService}) {
    text->TrimRight();
  }
  struct Required {
    int id;
    const CString *text;
  };
  // Password and command file may stay empty.
  const Required required[] = {{IDC_LOGIN_SERVER, &m_strServer},
                               {IDC_LOGIN_USER, &m_strUser},
                               {IDC_LOGIN_PORT, &m_strPortNumber},
                               {IDC_LOGIN_SERVICE, &m_strService}};
  for (const Required &r : required) {
    if (r.text->IsEmpty()) {
      AfxMessageBox(IDS_BLANK_ENTRY, MB_OK);
      GotoDlgCtrl(GetDlgItem(r.id));
      return;
    }
  }
  // EndDialog only marks the dialog to close, so the copies below still run before DoModal
  // returns.
  EndDialog(IDOK);
  m_pWork->m_strServer = m_strServer;
  m_pWork->m_strUser = m_strUser;
  m_pWork->m_strPassword = m_strPassword;
  m_pWork->m_strPath = m_strCommandFile;
  m_pWork->m_strPortNumber = m_strPortNumber;
  m_pWork->m_strService = m_strService;
  *m_pInfo = *m_pWork;
}

void CLoginDlg::OnSetVariables() {
  // The variables shown and edited are the working copy's, without the save choice.
  portico_dialogs::EditVariables(*m_pWork, m_strHelpFile, FALSE, this, nullptr);
}

void CLoginDlg::OnTroubleShooting() {
  // The levels go through a temporary record because the trouble-shooting dialog edits an
  // OmraConnection, and they reach the working copy only on that dialog's OK.
  OmraConnection levels;
  levels.m_nDebugLevel = m_pWork->m_nDebugLevel;
  levels.m_nSelTestLevel = m_pWork->m_nSelTestLevel;
  levels.m_nDspDebug = m_pWork->m_nDspDebug;
  levels.m_nIpcClientDebug = m_pWork->m_nIpcClientDebug;
  levels.m_nIpcServerDebug = m_pWork->m_nIpcServerDebug;
  CTroubleShootingDlg dlg(&levels, m_strHelpFile, this);
  if (dlg.DoModal() != IDOK) return;
  m_pWork->m_nDebugLevel = levels.m_nDebugLevel;
  m_pWork->m_nSelTestLevel = levels.m_nSelTestLevel;
  m_pWork->m_nDspDebug = levels.m_nDspDebug;
  m_pWork->m_nIpcClientDebug = levels.m_nIpcClientDebug;
  m_pWork->m_nIpcServerDebug = levels.m_nIpcServerDebug;
}

// The login dialog's help context is 134, the number of the driver's login prompt.
void CLoginDlg::OnHelp() { portico_dialogs::ShowHelp(m_strHelpFile, IDD_LOGIN_PROMPT); }

BOOL CLoginDlg::OnHelpInfo(HELPINFO *) {
  // F1 opens help only while the Help button is visible and enabled; it is hidden, for example,
  // when the focus went to an empty field.
  if (!portico_dialogs::HelpButtonUsable(*this, IDC_LOGIN_HELP)) return FALSE;
  OnHelp();
  return TRUE;
}
