// The ODBC driver's two login prompts: the login dialog over its connect request, and the small prompt
// for server, user name and password.
#include <algorithm>
#include <cstring>
#include <new>

#include "portico/dialogs/login_prompt_dlg.h"
#include "portico/connect.h"
#include "portico/dialogs.h"
#include "portico/module.h"

namespace {

// Copies text into a caller's buffer of size bytes: at most size - 1 characters, always terminated.
void copy_back(char *buffer, size_t size, const CString &text) {
  size_t length = std::min(static_cast<size_t>(text.GetLength()), size - 1);
  std::memcpy(buffer, static_cast<LPCTSTR>(text), length);
  buffer[length] = '\0';
}

}  // namespace

extern "C" int Portico_TrlODBCPromptConnect(rpi_connect_info *request, const char *help_file) {
  if (!request) return 0;
  try {
    CConnectInfo info;
    ConnectRequestToInfo(request, info);
    // OmraPromptConnect makes Portico's module state current and scrambles the password on OK.
    if (!OmraPromptConnect(info, help_file, 1)) return 0;
    InfoToConnectRequest(info, request);
    return 1;
  } catch (const std::bad_alloc &) {
    return 0;
  }
}

extern "C" int Portico_TrlODBCPromptOnBlankUsernameOrPassword(char *user, char *password, const char *title_suffix,
                                                              char *server) {
  if (!user || !password || !server) return 0;
  CWnd *owner = AfxGetMainWnd();
  AFX_MANAGE_STATE(PorticoGetModuleState());
  try {
    CLoginPromptDlg dlg(owner);
    dlg.m_strServer = server;
    dlg.m_strUserName = user;
    dlg.m_strPassword = password;
    dlg.m_strTitleSuffix = title_suffix;
    if (dlg.DoModal() != IDOK) return 0;
    copy_back(user, PORTICO_PROMPT_USER_SIZE, dlg.m_strUserName);
    copy_back(password, PORTICO_PROMPT_PASSWORD_SIZE, dlg.m_strPassword);
    copy_back(server, PORTICO_PROMPT_SERVER_SIZE, dlg.m_strServer);
    return 1;
  } catch (const std::bad_alloc &) {
    return 0;
  }
}
