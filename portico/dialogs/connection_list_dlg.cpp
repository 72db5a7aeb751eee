/*
 * Lists the connections of one registry hive, system or user, with one tab per hive, and adds,
 * configures and removes connections together with their data-source registration. The dialog owns
 * the records in m_Connections, and each row's item data points at one of them. Switching tabs
 * deletes the records and lists the other hive, and TakeConnections hands them to the caller.
 * m_pCurrentConnection names the record that OK, Next, configure or remove acts on. In
 * PORTICO_MODE_SETUP_WIZARD the OK, Cancel and Help buttons act as Back, Next and Cancel and set
 * m_nWizardResult. When installer_mode() holds, add and configure leave the list and its records
 * alone.
 */
#include "portico/dialogs/connection_list_dlg.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "portico/dialogs/setup_dlg.h"
#include "odbc/data_source.h"
#include "odbc/installer.h"
#include "portico/connect_info.h"
#include "portico/connection_listing.h"
#include "portico/data_sources.h"
#include "portico/registry_store.h"
#include "resources/connection_list_ids.h"
#include "resources/resource.h"

namespace {

// The longest connection name and its terminating zero: the width of the name buffer the Add export
// fills, so a connection with a longer name is not added.
constexpr size_t kNameBuffer = 128;
static_assert(kNameBuffer == PORTICO_DSN_NAME_BUFFER, "the export's name buffer is one connection name wide");

// 127 is kNameBuffer less the terminating zero.
const char kTooLongName[] = "The connection name is too long: a connection name has at most 127 characters.";

CString load_text(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

// Null fields read as the empty text, so row texts, comparisons and name lengths never see a null
// pointer.
const char *text_of(const char *text) { return text ? text : ""; }

// Null and empty compare equal, so a name that goes from unset to empty is not treated as a
// rename.
bool same_text(const char *a, const char *b) { return std::strcmp(text_of(a), text_of(b)) == 0; }

}  // namespace

CConnectionListDlg::CConnectionListDlg(LPCTSTR help_file, LPCTSTR store_path, LPCTSTR driver_description,
                                       CWnd *parent)
    : CDialog(IDD_CONNECTION_LIST, parent),
      m_strHelpFile(help_file),
      m_strStorePath(store_path),
      m_strDriverDescription(driver_description) {}

// Deletes only the records still held; after TakeConnections the vector is empty and none are
// deleted.
CConnectionListDlg::~CConnectionListDlg() { delete_connections(); }

BEGIN_MESSAGE_MAP(CConnectionListDlg, CDialog)
  ON_BN_CLICKED(IDC_LIST_ADD, OnAdd)
  ON_BN_CLICKED(IDC_LIST_REMOVE, OnRemove)
  ON_BN_CLICKED(IDC_LIST_CONFIGURE, OnConfigure)
  ON_BN_CLICKED(IDC_LIST_HELP, OnHelp)
  ON_NOTIFY(NM_DBLCLK, IDC_LIST_CONNECTIONS, OnDblclkList)
  ON_NOTIFY(TCN_SELCHANGE, IDC_LIST_TABS, OnSelchangeTabs)
END_MESSAGE_MAP()

void CConnectionListDlg::DoDataExchange(CDataExchange *dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_LIST_CONNECTIONS, m_List);
  DDX_Control(dx, IDC_LIST_TABS, m_Tabs);
  DDX_Check(dx, IDC_LIST_IGNORE_VARIABLES, m_nIgnoreVariables);
}

void CConnectionListDlg::delete_connections() {
  for (OmraConnection *record : m_Connections) delete record;
  m_Connections.clear();
}

// The swap leaves m_Connections empty, so ownership of every listed record passes to the caller
// and the destructor deletes none of them.
std::vector<OmraConnection *> CConnectionListDlg::TakeConnections() {
  std::vector<OmraConnection *> taken;
  taken.swap(m_Connections);
  return taken;
}

// The listing options come from the dialog's mode, NT Web flag and exclusions, and the records go
// into m_Connections, which OnSelchangeTabs empties first.
void CConnectionListDlg::ListCurrentHive() {
  PorticoListOptions options;
  options.connect_mode = m_nConnectMode;
  options.nt_web = m_cNTWeb != 0;
  options.exclusions = m_ppszExclusions;
  ListConnections(m_hHive, m_strStorePath, options, m_Connections);
}

// Fills seven column texts, matched by position to the headings that OnInitDialog loads from
// consecutive string ids, and then a null that ends the array, so texts needs room for eight.
void CConnectionListDlg::row_texts(const OmraConnection *record, LPCTSTR *texts) const {
  texts[0] = text_of(record->m_pszConnectName);
  texts[1] = text_of(record->m_pszNodeName);
  texts[2] = text_of(record->m_pszUserName);
  texts[3] = text_of(record->m_pszPortNumber);
  texts[4] = text_of(record->m_pszService);
  texts[5] = text_of(record->m_pszDictPath);
  texts[6] = text_of(record->m_pszProtocol);
  texts[7] = nullptr;
}

// The record pointer becomes the row's item data, which selected_connection and the FindItem
// searches by LVFI_PARAM read back.
int CConnectionListDlg::add_row(OmraConnection *record) {
  LPCTSTR texts[8];
  row_texts(record, texts);
  return m_List.AddItem(record, texts);
}

void CConnectionListDlg::show_guidance() {
  bool plain = m_nConnectMode == PORTICO_MODE_PLAIN;
  GetDlgItem(IDC_LIST_GUIDANCE_PLAIN)->ShowWindow(plain ? SW_SHOW : SW_HIDE);
  GetDlgItem(IDC_LIST_GUIDANCE_OTHER)->ShowWindow(plain ? SW_HIDE : SW_SHOW);
}

BOOL CConnectionListDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  GetDlgItem(IDC_LIST_USER_DESCRIPTION)->ShowWindow(SW_HIDE);
  GetDlgItem(IDC_LIST_SYSTEM_DESCRIPTION)->ShowWindow(SW_SHOW);
  // Tab 0 is the system hive and tab 1 the user hive; OnSelchangeTabs relies on that order.
  m_Tabs.InsertItem(m_Tabs.GetItemCount(), load_text(IDS_TAB_SYSTEM_CONNECTIONS));
  m_Tabs.InsertItem(m_Tabs.GetItemCount(), load_text(IDS_TAB_USER_CONNECTIONS));
  // The tab shown is the one of the hive listed.
  m_Tabs.SetCurSel(m_hHive == HKEY_LOCAL_MACHINE ? 0 : 1);
  if (m_hHive != HKEY_LOCAL_MACHINE) {
    GetDlgItem(IDC_LIST_USER_DESCRIPTION)->ShowWindow(SW_SHOW);
    GetDlgItem(IDC_LIST_SYSTEM_DESCRIPTION)->ShowWindow(SW_HIDE);
  }
  ListCurrentHive();

  CString headings[7];
  LPCTSTR heading_texts[8];
  // The headings are kept in CString objects so the pointers in heading_texts stay valid until
  // SetColumns has used them.
  for (int i = 0; i < 7; ++i) {
    headings[i] = load_text(IDS_COL_CONNECTION_NAME + i);
    heading_texts[i] = headings[i];
  }
  heading_texts[7] = nullptr;
  m_List.SetColumns(heading_texts);
  for (OmraConnection *record : m_Connections) add_row(record);
  // Nothing is current until OK, Next, configure or remove picks a row.
  m_pCurrentConnection = nullptr;

  show_guidance();
  // In every mode but plain and no-login-prompt the dialog is a wizard page: OK reads Back, Cancel
  // reads Next, Help reads Cancel, and the ignore-variables box is unchecked and hidden.
  bool wizard_buttons = m_nConnectMode != PORTICO_MODE_PLAIN && m_nConnectMode != PORTICO_MODE_NO_LOGIN_PROMPT;
  if (wizard_buttons) {
    GetDlgItem(IDOK)->SetWindowText("< Back");
    GetDlgItem(IDCANCEL)->SetWindowText("Next >");
    GetDlgItem(IDC_LIST_HELP)->SetWindowText("Cancel");
    CheckDlgButton(IDC_LIST_IGNORE_VARIABLES, BST_UNCHECKED);
    GetDlgItem(IDC_LIST_IGNORE_VARIABLES)->ShowWindow(SW_HIDE);
  }
  if (m_cNTWeb) SetWindowText("NT Web Server Connect");
  if (m_nConnectMode == PORTICO_MODE_SETUP_WIZARD) SetForegroundWindow();
  // Outside plain mode the button is kept even without a help file, because there it is the
  // wizard's Cancel.
  bool help = m_nConnectMode != PORTICO_MODE_PLAIN || !m_strHelpFile.IsEmpty();
  GetDlgItem(IDC_LIST_HELP)->ShowWindow(help ? SW_SHOW : SW_HIDE);
  return TRUE;
}

void CConnectionListDlg::OnSelchangeTabs(NMHDR *, LRESULT *result) {
  bool system = m_Tabs.GetCurSel() == 0;
  m_hHive = system ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  GetDlgItem(IDC_LIST_USER_DESCRIPTION)->ShowWindow(system ? SW_HIDE : SW_SHOW);
  GetDlgItem(IDC_LIST_SYSTEM_DESCRIPTION)->ShowWindow(system ? SW_SHOW : SW_HIDE);
  show_guidance();
  // The rows are cleared before their records are deleted, so no row's item data points at a freed
  // record.
  m_List.DeleteItems(-1);
  // The records of the previous hive go with their rows; nothing may point at them afterwards.
  m_pCurrentConnection = nullptr;
  delete_connections();
  ListCurrentHive();
  for (OmraConnection *record : m_Connections) add_row(record);
  if (result) *result = 0;
}

OmraConnection *CConnectionListDlg::selected_connection() {
  // Only a row selected now counts: the index the control remembers from an earlier search may name a
  // row that is no longer selected, or no longer there.
  int row = m_List.GetSelection();
  if (row < 0 || row >= m_List.GetItemCount() || !m_List.GetSelectedData()) return nullptr;
  return reinterpret_cast<OmraConnection *>(m_List.GetItemData(row));
}

// A negative row, as FindItem returns when nothing matches, selects nothing.
void CConnectionListDlg::select_row(int row) {
  if (row < 0) return;
  // The row is made both selected and focused; EnsureVisible with FALSE scrolls until the whole
  // row shows.
  m_List.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_List.EnsureVisible(row, FALSE);
}

void CConnectionListDlg::OnOK() {
  // In the setup wizard OK is Back: the dialog ends with IDCANCEL and m_nWizardResult tells the
  // caller which button it was.
  if (m_nConnectMode == PORTICO_MODE_SETUP_WIZARD) {
    m_nWizardResult = PORTICO_WIZARD_BACK;
    EndDialog(IDCANCEL);
    return;
  }
  if (!UpdateData(TRUE)) return;
  OmraConnection *record = selected_connection();
  // Without a selected row OK does nothing and the dialog stays open.
  if (!record) return;
  m_pCurrentConnection = record;
  // The chosen record takes the hive listed now and the ignore-variables check that UpdateData has
  // just read.
  record->m_hHive = m_hHive;
  record->m_nIgnoreVars = m_nIgnoreVariables;
  EndDialog(IDOK);
}

void CConnectionListDlg::OnCancel() {
  // As Next, Cancel keeps the selected connection, if there is one, with its hive; unlike OK it
  // copies no ignore-variables value, and with no selection m_pCurrentConnection keeps its earlier
  // value.
  if (m_nConnectMode == PORTICO_MODE_SETUP_WIZARD) {
    m_nWizardResult = PORTICO_WIZARD_NEXT;
    UpdateData(TRUE);
    if (OmraConnection *record = selected_connection()) {
      m_pCurrentConnection = record;
      record->m_hHive = m_hHive;
    }
  }
  EndDialog(IDCANCEL);
}

void CConnectionListDlg::OnDblclkList(NMHDR *, LRESULT *result) {
  // A double click acts as OK, so in the setup wizard it means Back.
  OnOK();
  if (result) *result = 0;
}

void CConnectionListDlg::OnHelp() {
  // In the setup wizard this button is Cancel: it asks for confirmation and ends the dialog only
  // on Yes.
  if (m_nConnectMode == PORTICO_MODE_SETUP_WIZARD) {
    CString question = load_text(IDS_SETUP_NOT_COMPLETE);
    CString caption = load_text(IDS_EXIT_SETUP);
    if (MessageBox(question, caption, MB_YESNO | MB_ICONWARNING) == IDYES) {
      m_nWizardResult = PORTICO_WIZARD_CANCEL;
      EndDialog(IDCANCEL);
    }
    return;
  }
  if (!m_strHelpFile.IsEmpty()) ::WinHelp(nullptr, m_strHelpFile, HELP_CONTEXT, IDD_CONNECTION_LIST);
}

BOOL CConnectionListDlg::OnHelpInfo(HELPINFO *info) {
  // F1 with the focus on the dialog itself is the Help button; on a control the framework decides.
  CWnd *focus = CWnd::GetFocus();
  if (!focus || focus->GetSafeHwnd() == GetSafeHwnd()) {
    OnHelp();
    return TRUE;
  }
  return CDialog::OnHelpInfo(info);
}

// Runs the setup dialog on a new record that has the default protocol, port and service. It then
// registers the data source, through the installer's ini when m_nDataSource is set and otherwise
// in the hive, and writes the connection key. It returns 1 and sets m_nResult only when both of
// these succeed; a cancelled dialog, a name that is too long or a failed registration return 0.
int CConnectionListDlg::AddConnection() {
  m_nResult = 0;
  // An empty driver description falls back to the default before any registration uses it.
  if (m_strDriverDescription.IsEmpty()) m_strDriverDescription = PORTICO_DEFAULT_DRIVER_DESCRIPTION;
  auto record = std::make_unique<OmraConnection>();
  record->SetProtocol(PORTICO_DEFAULT_PROTOCOL);
  record->SetPortNumber(PORTICO_DEFAULT_PORT);
  record->SetService(PORTICO_DEFAULT_SERVICE);
  if (m_cNTWeb) record->SetServerType(PORTICO_SCHEDULER_SERVER_TYPE);

  CSetupDlg setup(record.get(), m_hHive, m_strHelpFile, m_strStorePath, TRUE, AfxGetMainWnd());
  setup.m_bNTWeb = m_cNTWeb ? TRUE : FALSE;
  if (setup.DoModal() != IDOK) return 0;

  const char *name = text_of(record->m_pszConnectName);
  // A 127-character name has length 127, below 128, and passes; a 128-character name is refused
  // before anything is registered.
  if (std::strlen(name) >= kNameBuffer) {
    // It could not be handed back whole: nothing is stored.
    AfxMessageBox(kTooLongName, MB_OK | MB_ICONSTOP);
    return 0;
  }
  // When a name buffer is set, all PORTICO_DSN_NAME_BUFFER bytes are zeroed and the name is copied
  // without its zero, which the zeroing supplies.
  if (m_pszNameBuffer) {
    std::memset(m_pszNameBuffer, 0, PORTICO_DSN_NAME_BUFFER);
    std::memcpy(m_pszNameBuffer, name, std::strlen(name));
  }

  bool through_installer = m_nDataSource != 0;
  int registered = through_installer
                       ? portico::detail::InstallerWriteDSNToIni(name, m_strDriverDescription)
                       : portico::detail::RegisterDataSource(m_hHive, name, m_strDriverDescription);
  if (!registered) return 0;
  if (WriteConnectionKey(m_hHive, m_strStorePath, *record, PORTICO_WRITE_REPORT) != ERROR_SUCCESS) {
    // Without its connection the data source would name nothing: it goes again.
    if (through_installer) {
      portico::detail::InstallerRemoveDSNFromIni(name);
    } else {
      portico::detail::UnregisterDataSource(m_hHive, name);
    }
    return 0;
  }
  m_nResult = 1;
  // Outside installer mode the dialog takes the record and gives it a row; in installer mode the
  // unique_ptr deletes it on return.
  if (!installer_mode()) {
    record->m_hHive = m_hHive;
    // The record is pushed while the unique_ptr still owns it, so a failing push_back leaks
    // nothing; release comes only once the vector holds it.
    m_Connections.push_back(record.get());
    add_row(record.release());
  }
  return m_nResult;
}

// Edits a duplicate of the current record, so cancelling the setup dialog leaves the record
// untouched. On a rename, the old data source is unregistered and the new one registered, and the
// old connection's variables are moved to the new name. The key is then written from the copy, and
// the copy is set into the record and its row. Returns 1 after OK, and 0 when no connection is
// current or the dialog is cancelled.
int CConnectionListDlg::ConfigureConnection() {
  m_nResult = 0;
  if (m_strDriverDescription.IsEmpty()) m_strDriverDescription = PORTICO_DEFAULT_DRIVER_DESCRIPTION;
  // In installer mode the connection is the one the caller set; otherwise it is the list's current
  // selection, and no selection returns 0.
  if (!installer_mode()) m_pCurrentConnection = selected_connection();
  if (!m_pCurrentConnection) return 0;
  std::unique_ptr<OmraConnection> copy(m_pCurrentConnection->Duplicate());
  CSetupDlg setup(copy.get(), m_hHive, m_strHelpFile, m_strStorePath, FALSE, AfxGetMainWnd());
  setup.m_bNTWeb = m_cNTWeb ? TRUE : FALSE;
  if (setup.DoModal() != IDOK) return 0;

  const char *old_name = text_of(m_pCurrentConnection->m_pszConnectName);
  const char *new_name = text_of(copy->m_pszConnectName);
  if (!same_text(old_name, new_name)) {
    portico::detail::UnregisterDataSource(m_hHive, old_name);
    portico::detail::RegisterDataSource(m_hHive, new_name, m_strDriverDescription);
    CConnectInfo variables;
    // The variables are read while the old key still exists and are saved under the new name only
    // after that key is removed.
    LoadConnectionVariables(m_hHive, old_name, variables, m_strStorePath);
    RemoveConnectionKey(m_hHive, m_strStorePath, old_name);
    if (installer_mode()) {
      portico::detail::InstallerRemoveDSNFromIni(old_name);
      portico::detail::InstallerWriteDSNToIni(new_name, m_strDriverDescription);
    }
    SaveUserVariables(m_hHive, new_name, variables, m_strStorePath);
  }
  if (installer_mode()) portico::detail::InstallerWriteDSNToIni(new_name, m_strDriverDescription);
  WriteConnectionKey(m_hHive, m_strStorePath, *copy, PORTICO_WRITE_REMOVE_OLDER_NAMES | PORTICO_WRITE_REPORT);

  // The record keeps its address, so its row, found by item data, is updated in place.
  m_pCurrentConnection->Set(copy.get());
  if (!installer_mode()) {
    LPCTSTR texts[8];
    row_texts(m_pCurrentConnection, texts);
    m_List.UpdateItem(m_pCurrentConnection, texts);
  }
  m_nResult = 1;
  return m_nResult;
}

// Removes the current connection's key and its data source, the installer's ini entry in installer
// mode and otherwise the hive's registration. Both removals are attempted even if the first fails,
// and 1 means both succeeded. The record and its row are left to the caller.
int CConnectionListDlg::RemoveConnection() {
  if (!m_pCurrentConnection) return 0;
  const char *name = text_of(m_pCurrentConnection->m_pszConnectName);
  LONG status = RemoveConnectionKey(m_hHive, m_strStorePath, name);
  int removed = installer_mode() ? portico::detail::InstallerRemoveDSNFromIni(name)
                                 : portico::detail::UnregisterDataSource(m_hHive, name);
  return status == ERROR_SUCCESS && removed ? 1 : 0;
}

// After a successful add, the new connection, the last in m_Connections, is found by its item data
// wherever the list placed it and is selected; otherwise the earlier selection is restored.
void CConnectionListDlg::OnAdd() {
  int remembered = m_List.GetSelection();
  int added = AddConnection();
  if (installer_mode()) return;
  m_List.SetFocus();
  if (added && !m_Connections.empty()) {
    // The earlier row is deselected first so that only the new row stays selected.
    if (remembered >= 0) m_List.SetItemState(remembered, 0, LVIS_SELECTED | LVIS_FOCUSED);
    LVFINDINFO find{};
    find.flags = LVFI_PARAM;
    find.lParam = reinterpret_cast<LPARAM>(m_Connections.back());
    select_row(m_List.FindItem(&find));
  } else {
    select_row(remembered);
  }
  m_List.Invalidate();
}

void CConnectionListDlg::OnConfigure() {
  int remembered = m_List.GetSelection();
  if (ConfigureConnection() && m_pCurrentConnection) {
    // A new name may sort the row elsewhere: the configured connection stays the selected one.
    LVFINDINFO find{};
    find.flags = LVFI_PARAM;
    find.lParam = reinterpret_cast<LPARAM>(m_pCurrentConnection);
    int row = m_List.FindItem(&find);
    if (row >= 0) remembered = row;
  }
  select_row(remembered);
  m_List.SetFocus();
}

// The key and the registration go first, then the row, then the vector entry, and the record is
// deleted last, so no row or pointer outlives it.
void CConnectionListDlg::OnRemove() {
  int count = m_List.GetItemCount();
  int row = m_List.GetSelection();
  if (row < 0 || row >= count || !m_List.GetSelectedData()) return;
  auto *record = reinterpret_cast<OmraConnection *>(m_List.GetItemData(row));
  if (!record) return;
  m_pCurrentConnection = record;
  // Its result is not checked: the row and the record go even when a removal failed.
  RemoveConnection();
  m_List.RemoveItem(record);
  auto at = std::find(m_Connections.begin(), m_Connections.end(), record);
  if (at != m_Connections.end()) m_Connections.erase(at);
  delete record;
  m_pCurrentConnection = nullptr;
  int remaining = m_List.GetItemCount();
  if (remaining > 0) {
    // Removing index 1 of four rows selects the row that followed it, now at index 1; removing
    // index 3 of four gives min(3, 2) = 2, the new last row.
    select_row(std::min(row, remaining - 1));
    m_List.SetFocus();
  }
}
