// The exports of the connect functions that show dialogs: the login prompt, the variables of the
// current connection and their pending save, and the two dialog members of CConnectInfo.
#include <new>

#include "connections/record_variables.h"
#include "portico/dialogs/login_dlg.h"
#include "dialogs/prompts_internal.h"
#include "portico/dialogs/trouble_shooting_dlg.h"
#include "portico/dialogs/variables_dlg.h"
#include "omrautils/encrypt.h"
#include "portico/connect.h"
#include "portico/dialogs.h"
#include "portico/module.h"
#include "portico/registry_store.h"
#include "resources/resource.h"

namespace {

// Replaces info's variables by the record's environment entries, in order.
void variables_from_record(const OmraConnection &record, CConnectInfo &info) {
  info.DeleteAllVariables();
  PorticoAddRecordVariables(record, info);
}

}  // namespace

namespace portico_dialogs {

// Filling a temporary record from info means the Variables dialog's Cancel, which restores the
// record, never reaches info; info changes only after OK.
int EditVariables(CConnectInfo &info, LPCTSTR help_file, BOOL save_choice, CWnd *owner, int *save_answer) {
  OmraConnection record;
  record.SetConnectName(info.m_strConnectName);
  record.SetNodeName(info.m_strServer);
  record.SetUserName(info.m_strUser);
  record.SetPortNumber(info.m_strPortNumber);
  record.SetService(info.m_strService);
  record.SetPassword(info.m_strPassword);
  record.SetDictPath(info.m_strPath);
  record.SetProtocol(info.m_strProtocol);
  record.m_nDebugLevel = info.m_nDebugLevel;
  record.m_nDspDebug = info.m_nDspDebug;
  record.m_nIpcClientDebug = info.m_nIpcClientDebug;
  record.m_nIpcServerDebug = info.m_nIpcServerDebug;
  record.m_nIgnoreVars = info.m_nIgnoreVars;
  record.m_hHive = info.m_hHive;
  // A record holds ten variables; AddEnvVar leaves out the rest and cuts each to its slot.
  for (const PorticoVariable &v : info.Variables()) record.AddEnvVar(v.name, v.description, v.value);

  CVariablesDlg dlg(&record, help_file, owner, save_choice);
  if (dlg.DoModal() != IDOK) return 0;
  // On OK, info takes the record's variables as a whole, so only what fitted into the record's
  // slots remains in info.
  variables_from_record(record, info);
  if (save_answer) *save_answer = dlg.m_nSaveAnswer;
  return 1;
}

}  // namespace portico_dialogs

namespace {

// Saves info's variables as its connection's user variables. A connection without a name has no key
// to save under: the user is told, as for any other failed write.
void save_variables(CConnectInfo &info) {
  if (info.m_strConnectName.IsEmpty()) {
    AfxMessageBox(IDS_REGISTRY_WRITE_ERROR, MB_OK);
    return;
  }
  SaveUserVariables(info.m_hHive, info.m_strConnectName, info, PORTICO_CONNECTION_STORE);
}

}  // namespace

int OmraPromptConnect(CConnectInfo &info, LPCTSTR help_file, int scramble) {
  // The owner is taken while the caller's module state is still current, so it is the calling
  // program's main window.
  CWnd *owner = AfxGetMainWnd();
  AFX_MANAGE_STATE(PorticoGetModuleState());
  try {
    CLoginDlg dlg(&info, help_file, owner);
    dlg.m_strTitleSuffix = info.m_strConnectName;
    if (dlg.DoModal() != IDOK) return 0;
    // The password typed into the dialog is scrambled in place, so info carries only the scrambled
    // form afterwards.
    if (scramble) CEncrypt::Encrypt(info.m_strPassword, &info.m_strPassword);
    return 1;
  } catch (const std::bad_alloc &) {
    return 0;
  }
}

// Always scrambles the password and shows no help file.
int OmraUserPassword(CConnectInfo &info) { return OmraPromptConnect(info, "", 1); }

// Edits the variables of the last connection made, when there is one, instead of those passed in,
// and keeps the result as the last connection. With save_option set, the user's choice decides:
// "Save Values" writes them now. Otherwise they become the pending save, and the unsaved flag is
// raised only when they differ from what is already pending.
int OmraSetEnvVars(CConnectInfo &info, LPCTSTR help_file, int save_option) {
  CWnd *owner = AfxGetMainWnd();
  AFX_MANAGE_STATE(PorticoGetModuleState());
  try {
    PorticoConnectState &state = PorticoGetConnectState();
    if (state.connected) info = state.last_connect;
    int save_answer = 0;
    if (!portico_dialogs::EditVariables(info, help_file, save_option ? TRUE : FALSE, owner, &save_answer)) return 0;
    state.last_connect = info;
    if (!save_option) {
      state.unsaved = 0;
    } else if (save_answer == 1) {
      save_variables(info);
      state.unsaved = 0;
    } else if (state.pending_save != info) {
      state.pending_save = info;
      state.unsaved = 1;
    }
    return 1;
  } catch (const std::bad_alloc &) {
    return 0;
  }
}

// Returns IDYES without asking when nothing is unsaved. Otherwise it asks Yes/No/Cancel and writes
// the pending variables only on Yes. It clears the flag whatever the answer, and returns that
// answer.
int SaveUnsavedEnvVars() {
  AFX_MANAGE_STATE(PorticoGetModuleState());
  PorticoConnectState &state = PorticoGetConnectState();
  if (!state.unsaved) return IDYES;
  int answer = AfxMessageBox(IDS_SAVE_USER_VARIABLES, MB_YESNOCANCEL);
  if (answer == IDYES) save_variables(state.pending_save);
  state.unsaved = 0;
  return answer;
}

// Edits only this object's variables, through an unnamed record in the machine hive, with no save
// choice offered. On Cancel or when memory runs out, the object keeps its variables.
void CConnectInfo::ShowEnvironmentalVarDialog() {
  AFX_MANAGE_STATE(PorticoGetModuleState());
  try {
    OmraConnection record;
    record.m_hHive = HKEY_LOCAL_MACHINE;
    for (const PorticoVariable &v : Variables()) record.AddEnvVar(v.name, v.description, v.value);
    CVariablesDlg dlg(&record, "", nullptr, FALSE);
    if (dlg.DoModal() != IDOK) return;
    variables_from_record(record, *this);
  } catch (const std::bad_alloc &) {
  }
}

// Only the five debug fields go through the dialog. On OK they are copied back; on Cancel nothing
// changes.
void CConnectInfo::ShowTroubleShootingDialog() {
  AFX_MANAGE_STATE(PorticoGetModuleState());
  try {
    OmraConnection record;
    record.m_nDebugLevel = m_nDebugLevel;
    record.m_nSelTestLevel = m_nSelTestLevel;
    record.m_nDspDebug = m_nDspDebug;
    record.m_nIpcClientDebug = m_nIpcClientDebug;
    record.m_nIpcServerDebug = m_nIpcServerDebug;
    CTroubleShootingDlg dlg(&record, "", nullptr);
    if (dlg.DoModal() != IDOK) return;
    m_nDebugLevel = record.m_nDebugLevel;
    m_nSelTestLevel = record.m_nSelTestLevel;
    m_nDspDebug = record.m_nDspDebug;
    m_nIpcClientDebug = record.m_nIpcClientDebug;
    m_nIpcServerDebug = record.m_nIpcServerDebug;
  } catch (const std::bad_alloc &) {
  }
}
