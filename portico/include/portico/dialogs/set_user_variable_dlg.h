// The Set User Variable dialog (502): edits one variable (name, description, value) for the Variables
// dialog and checks its name against the record and the machine's lists: default variables,
// initialization variables and blocked names. It does not change the record itself.
#pragma once

#include <memory>

#include "omraplatform/dialog.h"
#include "portico/connection.h"
#include "portico/export.h"

class PORTICO_API CSetUserVariableDlg : public CDialog {
 public:
  // add: 1 to add a variable (the name can be typed), 0 to edit one (the name is fixed).
  CSetUserVariableDlg(OmraConnection *record, LPCTSTR help_file, CWnd *parent, BOOL save_choice, BOOL add);
  ~CSetUserVariableDlg() override;

  // Set by the caller before the run, read after OK (blanks removed at both ends; the name may have
  // been replaced by a blocked name's equivalent, or upper-cased to match a default variable).
  CString m_strName, m_strDescription, m_strValue;
  // After OK: the name is a default variable's.
  BOOL m_bDefaultName = FALSE;

  // Longest texts that can be typed: a variable is stored as "name=value" in at most 49 characters and
  // its description in at most 99, so neither field alone can be longer than the slot can hold.
  static constexpr int kMaxName = 48;
  static constexpr int kMaxDescription = 99;
  static constexpr int kMaxValue = 48;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnHelpInfo(HELPINFO *info) override;
  void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  // Asks whether to overwrite the variable the record holds: IDYES, IDNO (the dialog has been
  // cancelled) or IDCANCEL (stay open).
  int ask_overwrite();

  OmraConnection *m_pRecord;
  std::unique_ptr<OmraConnection> m_pOriginal;
  CString m_strHelpFile;
  BOOL m_bSaveChoice;
  BOOL m_bAdd;
  CString m_strStartName, m_strStartDescription, m_strStartValue;
};
