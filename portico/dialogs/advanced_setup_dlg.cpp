/*
 * Edits a connection record's port number, service and dictionary path in a modal dialog. The
 * constructor keeps a duplicate of the record. OnInitDialog copies the three texts into the
 * dialog's fields and clears the record's modified flag. OnOK writes back only the texts that need
 * storing through StoreText, which sets the flag again, and OnCancel copies the duplicate back
 * over the record.
 */
#include "portico/dialogs/advanced_setup_dlg.h"

#include "dialogs/dialog_support.h"
#include "resources/resource.h"

using portico_dialogs::RecordText;

CAdvancedSetupDlg::CAdvancedSetupDlg(OmraConnection *record, LPCTSTR help_file, CWnd *parent)
    : CDialog(IDD_ADVANCED_SETUP, parent), m_pRecord(record), m_pOriginal(record->Duplicate()), m_strHelpFile(help_file) {}

CAdvancedSetupDlg::~CAdvancedSetupDlg() = default;

BEGIN_MESSAGE_MAP(CAdvancedSetupDlg, CDialog)
  ON_BN_CLICKED(IDC_ADVANCED_HELP, OnHelp)
END_MESSAGE_MAP()

void CAdvancedSetupDlg::DoDataExchange(CDataExchange *dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_ADVANCED_PORT, m_strPortNumber);
  DDX_Text(dx, IDC_ADVANCED_SERVICE, m_strService);
  DDX_Text(dx, IDC_ADVANCED_PATH, m_strPath);
}

BOOL CAdvancedSetupDlg::OnInitDialog() {
  // The fields are filled before CDialog::OnInitDialog because its data exchange is what puts them
  // into the controls; set afterwards, the controls would open empty.
  m_strPortNumber = RecordText(m_pRecord->m_pszPortNumber);
  m_strPath = RecordText(m_pRecord->m_pszDictPath);
  m_strService = RecordText(m_pRecord->m_pszService);
  // Cleared here so that, after the dialog, the flag is 1 only if OnOK stored at least one text.
  m_pRecord->m_nModified = 0;
  CDialog::OnInitDialog();
  portico_dialogs::ShowHelpButton(*this, IDC_ADVANCED_HELP, m_strHelpFile);
  return TRUE;
}

void CAdvancedSetupDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  // A field is stored when it is unset and the text is not empty, or when it holds another text.
  auto store = [](OmraConnection &record, const char *field, const CString &text,
                  void (OmraConnection::*setter)(const char *)) {
    // For example, an unset service with an empty field stores nothing, so the field stays unset
    // instead of becoming an empty text; a set field with unchanged text is skipped by StoreText.
    if (field || !text.IsEmpty()) portico_dialogs::StoreText(record, field, text, setter);
  };
  store(*m_pRecord, m_pRecord->m_pszService, m_strService, &OmraConnection::SetService);
  store(*m_pRecord, m_pRecord->m_pszPortNumber, m_strPortNumber, &OmraConnection::SetPortNumber);
  store(*m_pRecord, m_pRecord->m_pszDictPath, m_strPath, &OmraConnection::SetDictPath);
  EndDialog(IDOK);
}

void CAdvancedSetupDlg::OnCancel() {
  // Puts back the values the record had when the dialog was built.
  m_pRecord->Set(m_pOriginal.get());
  EndDialog(IDCANCEL);
}

void CAdvancedSetupDlg::OnHelp() { portico_dialogs::ShowHelp(m_strHelpFile, IDD_ADVANCED_SETUP); }
