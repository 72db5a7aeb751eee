// Helpers shared by Portico's dialogs. Internal to Portico.
#pragma once

#include "omraplatform/cstring.h"
#include "omraplatform/dialog.h"
#include "portico/connection.h"

namespace portico_dialogs {

// A string of the current module's string table (Portico's while one of its exports runs).
inline CString LoadText(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

// Opens the help file at a dialog's context, as a context call without owner window. Nothing happens
// without a help file.
inline void ShowHelp(const CString &help_file, UINT context) {
  if (!help_file.IsEmpty()) ::WinHelp(nullptr, help_file, HELP_CONTEXT, context);
}

// Shows or hides a dialog's Help button after the help file name: shown only when there is one.
inline void ShowHelpButton(CWnd &dialog, int id, const CString &help_file, bool disable_when_hidden = false) {
  CWnd *button = dialog.GetDlgItem(id);
  if (!button) return;
  button->ShowWindow(help_file.IsEmpty() ? SW_HIDE : SW_SHOW);
  if (disable_when_hidden) button->EnableWindow(!help_file.IsEmpty());
}

// Whether a dialog's Help button can be pressed (F1 on a dialog whose Help button is not IDHELP).
inline bool HelpButtonUsable(const CWnd &dialog, int id) {
  CWnd *button = dialog.GetDlgItem(id);
  return button && button->IsWindowVisible() && button->IsWindowEnabled();
}

// A record's text: null is the empty text.
inline CString RecordText(const char *text) { return CString(text); }

// Removes trailing spaces (code 32) only, as a connection record does with every text it stores.
inline CString WithoutTrailingSpaces(CString text) {
  text.TrimRight(' ');
  return text;
}

// Stores text into a record's field through its setter when the field is unset or holds another text
// (or, with unset_equals_empty, only when the texts differ and an unset field counts as empty), and
// marks the record modified. True when it stored.
inline bool StoreText(OmraConnection &record, const char *field, const CString &text,
                      void (OmraConnection::*setter)(const char *), bool unset_equals_empty = false) {
  bool differs = unset_equals_empty ? CString(field) != text : (!field || text != field);
  if (!differs) return false;
  (record.*setter)(text);
  record.m_nModified = 1;
  return true;
}

}  // namespace portico_dialogs
