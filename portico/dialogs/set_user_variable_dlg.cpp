/*
 * A modal dialog to add or change one user variable of a connection record: its name, description
 * and value. OK checks the entries and asks about overwriting, initialization names and blocked
 * names, then compares the name with the machine's defaults. It ends with the final name in
 * m_strName, and m_bDefaultName tells whether that name matched a default; the caller stores the
 * variable. Cancel, and a No to some questions, restore the record from the copy made at
 * construction.
 */
#include "portico/dialogs/set_user_variable_dlg.h"

#include <vector>

#include "connections/record_variables.h"
#include "dialogs/dialog_support.h"
#include "portico/connect_info.h"
#include "portico/registry_store.h"
#include "resources/resource.h"

CSetUserVariableDlg::CSetUserVariableDlg(OmraConnection *record, LPCTSTR help_file, CWnd *parent, BOOL save_choice,
                                         BOOL add)
    : CDialog(IDD_SET_USER_VARIABLE, parent),
      m_pRecord(record),
      m_pOriginal(record->Duplicate()),
      m_strHelpFile(help_file),
      m_bSaveChoice(save_choice),
      m_bAdd(add) {}

CSetUserVariableDlg::~CSetUserVariableDlg() = default;

BEGIN_MESSAGE_MAP(CSetUserVariableDlg, CDialog)
  ON_BN_CLICKED(IDC_SETVAR_HELP, OnHelp)
END_MESSAGE_MAP()

void CSetUserVariableDlg::DoDataExchange(CDataExchange *dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_SETVAR_NAME, m_strName);
  DDX_Text(dx, IDC_SETVAR_DESCRIPTION, m_strDescription);
  DDX_Text(dx, IDC_SETVAR_VALUE, m_strValue);
}

BOOL CSetUserVariableDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_strStartName = m_strName;
  m_strStartDescription = m_strDescription;
  m_strStartValue = m_strValue;
  static_cast<CEdit *>(GetDlgItem(IDC_SETVAR_NAME))->SetLimitText(kMaxName);
  static_cast<CEdit *>(GetDlgItem(IDC_SETVAR_DESCRIPTION))->SetLimitText(kMaxDescription);
  static_cast<CEdit *>(GetDlgItem(IDC_SETVAR_VALUE))->SetLimitText(kMaxValue);
  // The name can be typed only when adding; when editing it stays as given.
  GetDlgItem(IDC_SETVAR_NAME)->EnableWindow(m_bAdd);
  portico_dialogs::ShowHelpButton(*this, IDC_SETVAR_HELP, m_strHelpFile);
  return TRUE;
}

int CSetUserVariableDlg::ask_overwrite() {
  int answer = AfxMessageBox(IDS_VARIABLE_EXISTS, MB_YESNOCANCEL);
  // A No closes the whole dialog as cancelled, so callers must stop on any answer but Yes.
  if (answer == IDNO) OnCancel();
  return answer;
}

void CSetUserVariableDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  m_strName.Trim();
  m_strDescription.Trim();
  m_strValue.Trim();
  // Cleared first, so that only a name found among the machine defaults below can set it.
  m_bDefaultName = FALSE;

  if (m_strName.IsEmpty()) {
    AfxMessageBox(IDS_VARIABLE_NAME_MISSING, MB_OK);
    GotoDlgCtrl(GetDlgItem(IDC_SETVAR_NAME));
    return;
  }
  if (m_strValue.IsEmpty()) {
    AfxMessageBox(IDS_MUST_ENTER_VALUE, MB_OK);
    GotoDlgCtrl(GetDlgItem(IDC_SETVAR_VALUE));
    return;
  }

  // Permission to overwrite a variable of that name that the record holds.
  bool may_overwrite = false;
  if (PorticoFindEnvVar(*m_pRecord, m_strName, true) >= 0) {
    // When adding, an existing name needs a Yes. When editing, it is the variable being changed,
    // so overwriting is allowed without asking.
    if (m_bAdd) {
      if (ask_overwrite() != IDYES) return;
    }
    may_overwrite = true;
  }

  auto warn_initialization = [this] {
    // The warning appears only when a save choice is offered; OK goes on after it.
    if (m_bSaveChoice && PorticoMachineListHas(PORTICO_CONNECTION_VARIABLES, m_strName)) {
      AfxMessageBox(IDS_INITIALIZATION_VARIABLE, MB_OK);
    }
  };
  warn_initialization();

  CString equivalent;
  if (PorticoBlockedName(m_strName, &equivalent)) {
    // Yes takes the equivalent name, No cancels the whole dialog, and Cancel returns to the
    // fields.
    int answer = AfxMessageBox(IDS_BLOCKED_NAME, MB_YESNOCANCEL);
    if (answer == IDCANCEL) return;
    if (answer == IDNO) {
      OnCancel();
      return;
    }
    // A blocked name without a usable equivalent stays as typed.
    if (!equivalent.IsEmpty()) {
      m_strName = equivalent;
      SetDlgItemText(IDC_SETVAR_NAME, m_strName);
      may_overwrite = true;
    }
    // The initialization check again, on the name now in the field (replaced or not).
    warn_initialization();
  }

  std::vector<PorticoVariable> defaults;
  // The machine's defaults are read again on every OK.
  ReadVariableKey(HKEY_LOCAL_MACHINE, defaults, PORTICO_DEFAULT_VARIABLES, 1);
  const PorticoVariable *found = nullptr;
  for (const PorticoVariable &d : defaults) {
    if (d.name.CompareNoCase(m_strName) == 0) {
      found = &d;
      break;
    }
  }
  if (!found) {
    EndDialog(IDOK);
    return;
  }
  m_bDefaultName = TRUE;
  bool held = false;
  if (m_bAdd) {
    held = PorticoFindEnvVar(*m_pRecord, m_strName, true) >= 0;
    // The question is asked again only if the earlier checks did not already give permission.
    if (held && !may_overwrite && ask_overwrite() != IDYES) return;
  }
  // The same name as a default's in another letter case, held by the record: upper case.
  if (found->name != m_strName && held) m_strName.MakeUpper();
  EndDialog(IDOK);
}

void CSetUserVariableDlg::OnCancel() {
  m_pRecord->Set(m_pOriginal.get());
  EndDialog(IDCANCEL);
}

void CSetUserVariableDlg::OnHelp() { portico_dialogs::ShowHelp(m_strHelpFile, IDD_SET_USER_VARIABLE); }

BOOL CSetUserVariableDlg::OnHelpInfo(HELPINFO *) {
  if (!portico_dialogs::HelpButtonUsable(*this, IDC_SETVAR_HELP)) return FALSE;
  OnHelp();
  return TRUE;
}
