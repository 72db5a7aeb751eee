// OmraConnect: the connection list shown for a client program, and the chosen connection handed back.
#include "connections/record_variables.h"
#include "portico/dialogs/connection_list_dlg.h"
#include "omrautils/encrypt.h"
#include "portico/connect.h"
#include "portico/connection_list.h"
#include "portico/dialogs.h"
#include "portico/module.h"
#include "portico/registry_store.h"

// Shows the connection list modally. On OK with a connection chosen, it copies that record into
// info and stores info as the module's last connection and its pending save. It returns 1 on
// success and 0 on cancel or on a cancelled login prompt. In setup-wizard mode it returns the
// wizard's result instead.
int OmraConnect(CConnectInfo &info, LPCTSTR help_file, int scramble, int mode, char **exclusions, char nt_web) {
  AFX_MANAGE_STATE(PorticoGetModuleState());
  // info is reset first, so a cancelled list leaves it empty rather than holding the caller's
  // earlier values.
  info = CConnectInfo();
  CString help = help_file ? help_file : "";
  CConnectionListDlg list(help, PORTICO_CONNECTION_STORE, nullptr, AfxGetMainWnd());
  list.m_nConnectMode = mode;
  // In wizard mode the help text is shown as the driver description, and the dialog gets no help
  // file.
  if (mode == PORTICO_MODE_SETUP_WIZARD) {
    list.m_strHelpFile.Empty();
    list.m_strDriverDescription = help;
  }
  list.m_ppszExclusions = exclusions;
  list.m_cNTWeb = nt_web;
  if (mode == PORTICO_MODE_DRIVER) list.m_nDataSource = 1;

  int result = 0;
  if (list.DoModal() == IDOK && list.m_pCurrentConnection) {
    const OmraConnection &r = *list.m_pCurrentConnection;
    info.m_strConnectName = r.m_pszConnectName;
    info.m_strServer = r.m_pszNodeName;
    info.m_strUser = r.m_pszUserName;
    info.m_strPortNumber = r.m_pszPortNumber;
    info.m_strService = r.m_pszService;
    // An empty password stays empty when scrambled: it is what asks for the login prompt.
    if (scramble && r.m_pszPassword && *r.m_pszPassword) {
      CEncrypt::Encrypt(r.m_pszPassword, &info.m_strPassword);
    } else {
      info.m_strPassword = r.m_pszPassword;
    }
    info.m_strPath = r.m_pszDictPath;
    info.m_strProtocol = r.m_pszProtocol;
    info.m_nDebugLevel = r.m_nDebugLevel;
    info.m_nSelTestLevel = r.m_nSelTestLevel;
    info.m_nDspDebug = r.m_nDspDebug;
    info.m_nIpcClientDebug = r.m_nIpcClientDebug;
    info.m_nIpcServerDebug = r.m_nIpcServerDebug;
    info.m_nIgnoreVars = r.m_nIgnoreVars;
    info.m_hHive = r.m_hHive;
    info.m_strServerType = r.m_pszServerType;
    info.DeleteAllVariables();
    // With variables ignored, the dictionary path is dropped too; otherwise the record's
    // environment entries become info's variables.
    if (!r.m_nIgnoreVars) {
      PorticoAddRecordVariables(r, info);
    } else {
      info.m_strPath.Empty();
    }
    result = 1;
    // An empty password asks for a login unless the mode forbids the prompt. The prompt's 0 on
    // cancel becomes the result, but the connect state below is still updated with info.
    if (info.m_strPassword.IsEmpty() && mode != PORTICO_MODE_NO_LOGIN_PROMPT) {
      result = OmraPromptConnect(info, help, scramble);
    }
    PorticoConnectState &state = PorticoGetConnectState();
    state.last_connect = info;
    state.connected = 1;
    state.pending_save = info;
  }
  if (mode == PORTICO_MODE_SETUP_WIZARD) return list.m_nWizardResult;
  return result;
}
