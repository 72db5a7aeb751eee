/*
 * A modal dialog listing a connection record's environment variables together with the machine's
 * default variables, in a three-column list sorted by name. Add and Edit go through
 * CSetUserVariableDlg and change the record at once. Remove deletes the record's entry and, when
 * defaults are shown, turns the row back into the default. fill_list rebuilds the list from the
 * record and the defaults. OK keeps the record's changes and the save answer; Cancel restores the
 * record from the copy taken at construction.
 */
#include "portico/dialogs/variables_dlg.h"

#include "connections/record_variables.h"
#include "dialogs/dialog_support.h"
#include "portico/dialogs/set_user_variable_dlg.h"
#include "portico/registry_store.h"
#include "resources/resource.h"

namespace {

// The column order matches the headings set in OnInitDialog and the texts arrays built in add_row.
enum { kNameColumn = 0, kDescriptionColumn = 1, kValueColumn = 2 };

// A cell's text as the user reads it: the list shows an empty text as one blank.
CString cell(const CReportListCtrl &list, int row, int column) {
  CString text = list.GetItemText(row, column);
  // Trimming turns the single blank that the list shows for an empty text back into an empty
  // string.
  text.Trim();
  return text;
}

}  // namespace

CVariablesDlg::CVariablesDlg(OmraConnection *record, LPCTSTR help_file, CWnd *parent, BOOL save_choice)
    : CDialog(IDD_VARIABLES, parent),
      m_pRecord(record),
      m_pOriginal(record->Duplicate()),
      m_strHelpFile(help_file),
      m_bSaveChoice(save_choice) {}

CVariablesDlg::~CVariablesDlg() = default;

BEGIN_MESSAGE_MAP(CVariablesDlg, CDialog)
  ON_BN_CLICKED(IDC_VARIABLES_ADD, OnAdd)
  ON_BN_CLICKED(IDC_VARIABLES_EDIT, OnEdit)
  ON_BN_CLICKED(IDC_VARIABLES_REMOVE, OnRemove)
  ON_BN_CLICKED(IDC_VARIABLES_SHOW_DEFAULTS, OnShowDefaults)
  ON_BN_CLICKED(IDC_VARIABLES_HELP, OnHelp)
  ON_NOTIFY(NM_DBLCLK, IDC_VARIABLES_LIST, OnDblclkList)
END_MESSAGE_MAP()

void CVariablesDlg::DoDataExchange(CDataExchange *dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_VARIABLES_LIST, m_List);
}

BOOL CVariablesDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CString name = portico_dialogs::LoadText(IDS_COL_VARIABLE_NAME);
  CString description = portico_dialogs::LoadText(IDS_COL_DESCRIPTION);
  CString value = portico_dialogs::LoadText(IDS_COL_USER_VALUE);
  LPCTSTR headings[] = {name, description, value, nullptr};
  m_List.SetColumns(headings);
  RECT client;
  m_List.GetClientRect(&client);
  int width = client.right - client.left;
  // Example: a width of 301 gives 100 to each of the first two columns and 101 to the value
  // column.
  int third = (width + 1) / 3;
  m_List.SetColumnWidth(kNameColumn, third);
  m_List.SetColumnWidth(kDescriptionColumn, third);
  m_List.SetColumnWidth(kValueColumn, width - 2 * third);

  CheckDlgButton(IDC_VARIABLES_SHOW_DEFAULTS, BST_CHECKED);
  // The save group is shown only when a save choice is offered, with No preselected. Without it,
  // m_nSaveAnswer is never set here.
  if (m_bSaveChoice) {
    for (int id : {IDC_VARIABLES_SAVE_GROUP, IDC_VARIABLES_SAVE_NO, IDC_VARIABLES_SAVE_YES}) {
      GetDlgItem(id)->ShowWindow(SW_SHOW);
    }
    CheckRadioButton(IDC_VARIABLES_SAVE_NO, IDC_VARIABLES_SAVE_YES, IDC_VARIABLES_SAVE_NO);
  }
  fill_list();
  portico_dialogs::ShowHelpButton(*this, IDC_VARIABLES_HELP, m_strHelpFile, true);
  return TRUE;
}

void CVariablesDlg::add_row(const CString &name, const CString &description, const CString &value) {
  LPCTSTR texts[] = {name, description, value, nullptr};
  m_List.AddItem(nullptr, texts);
}

void CVariablesDlg::set_row(int row, const CString &name, const CString &description, const CString &value) {
  m_List.SetItemText(row, kNameColumn, name.IsEmpty() ? " " : (LPCTSTR)name);
  m_List.SetItemText(row, kDescriptionColumn, description.IsEmpty() ? " " : (LPCTSTR)description);
  m_List.SetItemText(row, kValueColumn, value.IsEmpty() ? " " : (LPCTSTR)value);
}

void CVariablesDlg::fill_list() {
  m_List.DeleteItems(-1);
  // The defaults are read again on each fill, so m_Defaults follows the registry as of the last
  // fill.
  ReadVariableKey(HKEY_LOCAL_MACHINE, m_Defaults, PORTICO_DEFAULT_VARIABLES, 1);
  bool show_defaults = IsDlgButtonChecked(IDC_VARIABLES_SHOW_DEFAULTS) == BST_CHECKED;
  CString name, description, value;
  for (const PorticoVariable &d : m_Defaults) {
    // A default that the record overrides shows the record's texts. One that is not overridden is
    // shown only while the box is checked.
    int held = PorticoFindEnvVar(*m_pRecord, d.name, false);
    if (held >= 0 && PorticoEnvVarTexts(*m_pRecord, held, name, description, value)) {
      add_row(name, description, value);
    } else if (show_defaults) {
      add_row(d.name, d.description, d.value);
    }
  }
  // Next come the record's own variables that are not named as a default. This name test is
  // case-sensitive, unlike the sort.
  for (int i = 0; i < m_pRecord->m_nEnvVarCount; ++i) {
    if (!PorticoEnvVarTexts(*m_pRecord, i, name, description, value)) continue;
    bool is_default = false;
    for (const PorticoVariable &d : m_Defaults) is_default = is_default || d.name == name;
    if (!is_default) add_row(name, description, value);
  }
  // Sorted by name without regard to case, exchanging the rows' texts.
  int rows = m_List.GetItemCount();
  // Only the texts are swapped; each row's item data, null here, stays where it was.
  for (int i = 0; i < rows; ++i) {
    for (int j = i + 1; j < rows; ++j) {
      if (m_List.GetItemText(i, kNameColumn).CompareNoCase(m_List.GetItemText(j, kNameColumn)) > 0) {
        for (int column : {kNameColumn, kDescriptionColumn, kValueColumn}) {
          CString first = m_List.GetItemText(i, column);
          m_List.SetItemText(i, column, m_List.GetItemText(j, column));
          m_List.SetItemText(j, column, first);
        }
      }
    }
  }
}

int CVariablesDlg::selected_row() {
  // The search gives back the row remembered before when nothing is selected; only a row that is
  // selected or focused now counts.
  int row = m_List.GetSelection();
  if (row < 0 || row >= m_List.GetItemCount()) return -1;
  if (m_List.GetItemState(row, LVIS_SELECTED | LVIS_FOCUSED) == 0) return -1;
  return row;
}

int CVariablesDlg::row_of(const CString &name) const {
  for (int row = 0; row < m_List.GetItemCount(); ++row) {
    if (cell(m_List, row, kNameColumn).CompareNoCase(name) == 0) return row;
  }
  return -1;
}

const PorticoVariable *CVariablesDlg::default_named(const CString &name) const {
  for (const PorticoVariable &d : m_Defaults) {
    if (d.name.CompareNoCase(name) == 0) return &d;
  }
  return nullptr;
}

void CVariablesDlg::select_row(int row) {
  m_List.SetFocus();
  for (int i = 0; i < m_List.GetItemCount(); ++i) {
    // Every other row loses its selection, so exactly one row is selected and focused;
    // GetSelection then remembers it.
    m_List.SetItemState(i, i == row ? LVIS_SELECTED | LVIS_FOCUSED : 0, LVIS_SELECTED | LVIS_FOCUSED);
  }
  m_List.EnsureVisible(row, FALSE);
  m_List.GetSelection();
}

void CVariablesDlg::OnAdd() {
  // Checked before the dialog opens, so the user is not asked for a variable that could not be
  // stored.
  if (m_pRecord->m_nEnvVarCount >= OMRA_MAX_ENV_VARS) {
    AfxMessageBox(IDS_VARIABLE_LIMIT, MB_OK);
    return;
  }
  CSetUserVariableDlg dlg(m_pRecord, m_strHelpFile, this, m_bSaveChoice, TRUE);
  if (dlg.DoModal() != IDOK) return;
  CString name = dlg.m_strName, description = dlg.m_strDescription, value = dlg.m_strValue;
  name.Trim();
  description.Trim();
  value.Trim();
  int held = PorticoFindEnvVar(*m_pRecord, name, true);
  // An entry of that name is deleted and the new one appended, so it lands in the record's last
  // slot, which the texts below are read from.
  if (held >= 0) m_pRecord->DeleteEnvVar(held);
  // A name that matched a machine default is stored in upper case.
  if (dlg.m_bDefaultName) name.MakeUpper();
  // There is room: the count was below ten, or a variable of that name has just been deleted.
  if (!m_pRecord->AddEnvVar(name, description, value)) return;
  // The row shows what the record holds (cut to the slot's size).
  PorticoEnvVarTexts(*m_pRecord, m_pRecord->m_nEnvVarCount - 1, name, description, value);
  // An existing row of that name, such as a default's, is updated in place instead of getting a
  // second row. A new row goes at the end and stays unsorted until the next fill.
  int row = row_of(name);
  if (row >= 0) {
    set_row(row, name, description, value);
  } else {
    add_row(name, description, value);
    row = m_List.GetItemCount() - 1;
  }
  select_row(row);
}

void CVariablesDlg::OnEdit() {
  int row = selected_row();
  if (row < 0) return;
  CSetUserVariableDlg dlg(m_pRecord, m_strHelpFile, this, m_bSaveChoice, FALSE);
  dlg.m_strName = cell(m_List, row, kNameColumn);
  dlg.m_strDescription = cell(m_List, row, kDescriptionColumn);
  dlg.m_strValue = cell(m_List, row, kValueColumn);
  CString shown_name = dlg.m_strName;
  if (dlg.DoModal() != IDOK) return;
  CString name = dlg.m_strName, description = dlg.m_strDescription, value = dlg.m_strValue;
  name.Trim();
  description.Trim();
  value.Trim();
  int held = PorticoFindEnvVar(*m_pRecord, name, false);
  bool stored;
  if (held >= 0) {
    // A name the record holds is changed in its own slot.
    m_pRecord->SetEnvVar(held, name, description, value);
    stored = true;
  } else {
    // Editing a default's row makes it a user variable, when there is room for one more.
    stored = m_pRecord->AddEnvVar(name, description, value) != 0;
    held = m_pRecord->m_nEnvVarCount - 1;
  }
  if (stored && name != shown_name) {
    // The name was replaced by a blocked name's equivalent: the list shows what the record now holds.
    fill_list();
    select_row(row_of(name));
    return;
  }
  CString stored_name;
  // The shown texts are read back from the record, so the row displays what was stored. The name
  // column keeps the list's own text.
  if (stored) PorticoEnvVarTexts(*m_pRecord, held, stored_name, description, value);
  set_row(row, cell(m_List, row, kNameColumn), description, value);
}

void CVariablesDlg::OnRemove() {
  int row = selected_row();
  if (row < 0) return;
  CString name = cell(m_List, row, kNameColumn);
  int held = PorticoFindEnvVar(*m_pRecord, name, true);
  if (held < 0) return;  // a default the connection does not override
  m_pRecord->DeleteEnvVar(held);
  const PorticoVariable *d = default_named(name);
  // When defaults are shown, a removed override of a default shows the default's description with
  // an empty value; otherwise the row goes.
  if (d && IsDlgButtonChecked(IDC_VARIABLES_SHOW_DEFAULTS) == BST_CHECKED) {
    set_row(row, cell(m_List, row, kNameColumn), d->description, CString());
  } else {
    m_List.DeleteItems(row);
  }
}

void CVariablesDlg::OnShowDefaults() { fill_list(); }

void CVariablesDlg::OnDblclkList(NMHDR *, LRESULT *result) {
  *result = 0;
  OnEdit();
}

void CVariablesDlg::OnOK() {
  // Read before CDialog::OnOK closes the window, while the button still exists.
  if (m_bSaveChoice) m_nSaveAnswer = IsDlgButtonChecked(IDC_VARIABLES_SAVE_YES) == BST_CHECKED ? 1 : 0;
  CDialog::OnOK();
}

void CVariablesDlg::OnCancel() {
  // Add, Edit and Remove all changed the record directly, so putting back the copy undoes every
  // one of them.
  m_pRecord->Set(m_pOriginal.get());
  EndDialog(IDCANCEL);
}

void CVariablesDlg::OnHelp() { portico_dialogs::ShowHelp(m_strHelpFile, IDD_VARIABLES); }
