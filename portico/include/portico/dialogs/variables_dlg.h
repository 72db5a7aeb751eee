// The Variables dialog (501): lists a connection record's user variables together with the machine's
// default variables, and adds, edits and removes user variables. It changes only the record; saving is
// the caller's business. In the save-choice variant it also asks "Save Values" (No / Yes), whose answer
// the caller reads after OK.
#pragma once

#include <memory>
#include <vector>

#include "portico/dialogs/report_list_ctrl.h"
#include "omraplatform/dialog.h"
#include "portico/connect_info.h"
#include "portico/connection.h"
#include "portico/export.h"

class PORTICO_API CVariablesDlg : public CDialog {
 public:
  // record stays the caller's and must outlive the dialog.
  CVariablesDlg(OmraConnection *record, LPCTSTR help_file, CWnd *parent, BOOL save_choice);
  ~CVariablesDlg() override;

  // After OK in the save-choice variant: 1 when "Yes" was chosen, else 0.
  int m_nSaveAnswer = 0;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  void OnOK() override;
  void OnCancel() override;

  void OnAdd();
  void OnEdit();
  void OnRemove();
  void OnShowDefaults();
  void OnDblclkList(NMHDR *hdr, LRESULT *result);
  void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  void fill_list();
  void add_row(const CString &name, const CString &description, const CString &value);
  void set_row(int row, const CString &name, const CString &description, const CString &value);
  int selected_row();
  int row_of(const CString &name) const;  // without regard to case
  const PorticoVariable *default_named(const CString &name) const;  // without regard to case
  void select_row(int row);

  OmraConnection *m_pRecord;
  std::unique_ptr<OmraConnection> m_pOriginal;  // the record at construction, for Cancel
  std::vector<PorticoVariable> m_Defaults;      // the machine's default variables, in store order
  CString m_strHelpFile;
  BOOL m_bSaveChoice;
  CReportListCtrl m_List;
};
